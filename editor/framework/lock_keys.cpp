// lock_keys.cpp: LockKeyState over XKB's indicator bits.
#include "editor/framework/lock_keys.h"

#include <QGuiApplication>

#if __has_include(<X11/XKBlib.h>) && defined(PICTREL_HAVE_X11)
#include <X11/XKBlib.h>
#define PICTREL_LOCK_KEYS_X11 1
#endif

std::optional<bool> LockKeyState(LockKey key)
{
#ifdef PICTREL_LOCK_KEYS_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return std::nullopt;
    unsigned state = 0;
    if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) != Success) return std::nullopt;
    // The core keyboard's usual indicator order: Caps Lock, Num Lock, Scroll Lock.
    switch (key) {
    case LockKey::Caps: return (state & 0x1) != 0;
    case LockKey::Num: return (state & 0x2) != 0;
    case LockKey::Scroll: return (state & 0x4) != 0;
    }
    return std::nullopt;
#else
    (void)key;
    return std::nullopt;
#endif
}
