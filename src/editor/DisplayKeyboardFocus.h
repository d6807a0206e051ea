#pragma once

#include <optional>

// Whether the display sends the keys to one of the application's windows now: to the window holding the keyboard
// focus, or, where no window holds it and the keys follow the pointer, to the window under the pointer. A display
// without a window manager leaves the keys following the pointer as a window that had them closes; a window manager
// may leave them so while the pointer is over a menu it does not manage. Empty where the display cannot be asked (no X
// library, no display). Message thread.
std::optional<bool> displaySendsTheKeysToTheApplication();
