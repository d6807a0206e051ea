#pragma once

#include <atomic>
#include <cstdint>

// Block id 0 names no block.
inline constexpr std::uint64_t kInvalidBlockId = 0;

// The process-wide block id counter; its first value is 1.
std::atomic<std::uint64_t>& blockIdCounter();

// The process-wide madrigal id counter, separate from the block ids; its first value is 1.
std::atomic<std::uint64_t>& madrigalIdCounter();

// Takes the counter's next id (fetch-and-add of 1).
std::uint64_t takeNextId (std::atomic<std::uint64_t>& counter);

// Raises the counter so that its next id is above the given one; never lowers it.
void raiseIdCounterPast (std::atomic<std::uint64_t>& counter, std::uint64_t id);
