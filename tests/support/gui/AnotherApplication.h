#pragma once

#include <memory>

namespace velmo::test
{
// Another application on the display: a client of its own with one window, which takes the keyboard when asked, as a
// click into another program's window gives it the keyboard.
class AnotherApplication
{
public:
    // Where its window lies on the screen, clear of the windows the tests open.
    static constexpr int kLeft = 1400, kTop = 880, kWidth = 160, kHeight = 90;

    AnotherApplication();
    ~AnotherApplication();
    AnotherApplication (const AnotherApplication&) = delete;
    AnotherApplication& operator= (const AnotherApplication&) = delete;

    // False without a display.
    bool takeTheKeyboard();
    // The keyboard goes to whichever window the pointer is over, as some window managers leave it while the pointer
    // is over a menu or a bubble they do not manage.
    bool letTheKeyboardFollowThePointer();
    // The keyboard is left on the screen's root window, as a display without a window manager leaves it when the
    // window that had it closes: the keys go to whichever window the pointer is over.
    bool leaveTheKeyboardOnTheScreen();

private:
    struct Client;
    std::unique_ptr<Client> client;
};
} // namespace velmo::test
