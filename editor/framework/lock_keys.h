// lock_keys.h: the keyboard's Caps, Num and Scroll Lock state, where the window system
// tells it.
//
//   LockKeyState   true/false for X11 (the XKB indicators); nothing elsewhere (Wayland,
//                  offscreen), where the status panes stay blank
#pragma once

#include <optional>

enum class LockKey { Caps, Num, Scroll };

std::optional<bool> LockKeyState(LockKey key);
