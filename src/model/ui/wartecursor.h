#pragma once
// Hourglass while a long operation runs; off restores what was shown before.
namespace helpers {
void busyCursorOn();
void busyCursorOff();
} // namespace helpers
