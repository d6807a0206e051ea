#pragma once

namespace velmo::test
{
// How a test host tells the plug-in it renders. In real time what the plug-in's message thread does between two
// blocks (routing notes, moving held values) depends on when that thread gets a core; told it renders offline, the
// plug-in does that work itself before each block, so a test gets what real time gives on an idle machine, however
// busy this one is.
enum class Rendering
{
    realTime,
    offline
};
} // namespace velmo::test
