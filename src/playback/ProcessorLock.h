#pragma once

#include "playback/RecursiveLock.h"

#include <atomic>
#include <functional>

// The processor lock: the recursive lock that processBlock holds for its whole run and that the message side holds
// around every change of what processBlock reads. The message side takes it through ScopedHold, which counts its
// holds, so that a compile deep inside them can let go of the lock for its duration (ScopedRelease): the audio thread
// then waits only while a finished result is put in place. A plain ScopedLockType on it works as on any recursive
// lock, but a compile inside one keeps the lock held (nothing can tell how deep such a hold is).
//
// Letting go inside a hold is only sound because every message-side writer of the block states also holds the model
// lock (the processor's), which a compile keeps: what the lock released exposes to the audio thread is then a
// consistent state that only the audio thread itself changes meanwhile.
class ProcessorLock : public RecursiveLock
{
public:
    // The audio thread's hold around a block: ahead of any other thread waiting, as the audio thread waits for no
    // one's turn.
    using AudioThreadLock = RecursiveLock::ScopedLockType;

    // Every other thread's plain hold: behind a thread already waiting for the lock (the audio thread between its
    // blocks), so that a series of short holds never keeps that thread out for the whole series.
    class ScopedLockType
    {
    public:
        explicit ScopedLockType (const RecursiveLock& lockToHold) : lock (lockToHold) { lock.enterBehindWaiters(); }
        ~ScopedLockType() { lock.exit(); }
        ScopedLockType (const ScopedLockType&) = delete;
        ScopedLockType& operator= (const ScopedLockType&) = delete;

    private:
        const RecursiveLock& lock;
    };

    class ScopedHold
    {
    public:
        explicit ScopedHold (const ProcessorLock& lockToHold) : lock (lockToHold)
        {
            lock.enterBehindWaiters();
            if (lock.releasableDepth++ == 0)
            {
                lock.holder.store (currentThreadTag());
                if (lock.onOutermostHoldChanged)
                    lock.onOutermostHoldChanged (true);
            }
        }
        ~ScopedHold()
        {
            if (--lock.releasableDepth == 0)
            {
                if (lock.onOutermostHoldChanged)
                    lock.onOutermostHoldChanged (false);
                lock.holder.store (nullptr);
            }
            lock.exit();
        }
        ScopedHold (const ScopedHold&) = delete;
        ScopedHold& operator= (const ScopedHold&) = delete;

    private:
        const ProcessorLock& lock;
    };

    // Lets go of this thread's counted holds for the scope and takes them back at its end; does nothing when the
    // lock is null or this thread holds it through no ScopedHold.
    class ScopedRelease
    {
    public:
        explicit ScopedRelease (const ProcessorLock* lockToRelease) : lock (lockToRelease)
        {
            if (lock == nullptr || lock->holder.load() != currentThreadTag())
                return;
            released = lock->releasableDepth;
            lock->releasableDepth = 0;
            lock->holder.store (nullptr);
            for (int level = 0; level < released; ++level)
                lock->exit();
            if (lock->onReleaseChanged)
                lock->onReleaseChanged (true);
        }
        ~ScopedRelease()
        {
            if (released == 0)
                return;
            lock->enterBehindWaiters();
            for (int level = 1; level < released; ++level)
                lock->enter();
            lock->releasableDepth = released;
            lock->holder.store (currentThreadTag());
            if (lock->onReleaseChanged)
                lock->onReleaseChanged (false);
        }
        ScopedRelease (const ScopedRelease&) = delete;
        ScopedRelease& operator= (const ScopedRelease&) = delete;

        // How many holds were let go of; 0 when the lock stayed held (or was not held).
        int releasedHolds() const { return released; }

    private:
        const ProcessorLock* lock;
        int released = 0;
    };

    // This thread holds the lock through a ScopedHold.
    bool isHeldThroughScopedHold() const { return holder.load() == currentThreadTag(); }

    // Told on the releasing thread when a ScopedRelease has let go of the lock (true) and when it holds it again
    // (false), for instruments that measure what a thread does while it holds the lock. Set it while no one holds it.
    std::function<void (bool released)> onReleaseChanged;
    // Told on the holding thread when its outermost ScopedHold begins (true) and ends (false), for instruments that
    // time how long the message side keeps the audio thread waiting. Set it while no one holds it.
    std::function<void (bool held)> onOutermostHoldChanged;

private:
    // Written only by the thread that holds the lock; `holder` tells other threads it is not theirs.
    mutable int releasableDepth = 0;
    mutable std::atomic<const void*> holder{nullptr};
};
