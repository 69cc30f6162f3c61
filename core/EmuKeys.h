// Key identities. PalKeyCode is a physical key of the host keyboard, as the GUI hands it to
// the core; EmuKey is a key of an emulated machine, as the layouts press it on a Keyboard.
// The numbers are fixed: key tables across the core, the machines and the GUI are indexed
// by them and compare against them, so never renumber or insert.

#ifndef OVRIX_EMUKEYS_H
#define OVRIX_EMUKEYS_H

// 1..95 follow the USB HID keyboard usage order from usage 0x04 (without the non-US hash
// key); 96..104 are the modifiers and the context-menu key. 66, 101 and 103 are unused.
// The host sends either Shift as LShift and either Ctrl as LCtrl. With Num Lock off the
// keypad digits arrive as Num0..Num9 and NumPoint, with it on as the main-row codes.
enum class PalKeyCode {
    None = 0,

    A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, // 1..26

    Digit1 = 27, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, // 27..35
    Digit0 = 36,

    Enter = 37,
    Esc = 38,
    Backspace = 39,
    Tab = 40,
    Space = 41,
    Minus = 42,
    Equals = 43,
    LeftBracket = 44,
    RightBracket = 45,
    Backslash = 46,
    Semicolon = 47,
    Apostrophe = 48,
    Backquote = 49,
    Comma = 50,
    Period = 51,
    Slash = 52,
    CapsLock = 53,

    F1 = 54, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, // 54..65

    ScrollLock = 67,
    Pause = 68,
    Insert = 69,
    Home = 70,
    PageUp = 71,
    Delete = 72,
    End = 73,
    PageDown = 74,
    Right = 75,
    Left = 76,
    Down = 77,
    Up = 78,

    NumLock = 79,
    NumSlash = 80,
    NumStar = 81,
    NumMinus = 82,
    NumPlus = 83,
    NumEnter = 84,
    Num1 = 85, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9, // 85..93
    Num0 = 94,
    NumPoint = 95,

    LShift = 96,
    RShift = 97,
    LCtrl = 98,
    RCtrl = 99,
    LAlt = 100,
    LMeta = 102,
    Menu = 104,
};

// 1..67 are the common RK-86 style keys most machines share; 68 and up exist only on some
// machines. A letter key also carries the Cyrillic letter that the machine's Cyrillic mode
// puts on it (KOI-7 pairing: Q is Я, W is В, V is Ж, X is Ь, [ is Ш, ^ is Ч, @ is Ю, ...).
enum class EmuKey {
    None = 0,

    Digit0 = 1,
    Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, // 2..10

    A = 11, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, // 11..36

    LeftBracket = 37,  // Ш
    RightBracket = 38, // Щ
    Backslash = 39,    // Э
    Caret = 40,        // Ч
    At = 41,           // Ю
    Semicolon = 42,
    Minus = 43,
    Colon = 44,
    Period = 45,
    Comma = 46,
    Slash = 47,
    Space = 48,
    Esc = 49,
    Tab = 50,
    Enter = 51,
    Backspace = 52,    // Ъ; shifted it gives _ in the RK family

    F1 = 53, F2, F3, F4, F5, // 53..57

    Left = 58,
    Up = 59,
    Right = 60,
    Down = 61,
    Shift = 62,  // Caps Shift on the ZX Spectrum
    Ctrl = 63,   // Symbol Shift on the ZX Spectrum
    RusLat = 64,
    LineFeed = 65,
    Home = 66,
    ClearScreen = 67,

    F6 = 68, F7, F8, F9, F10, F11, // 68..73, Specialist keyboards
    SpecCtrl = 74,
    Underscore = 75,
    AuxF10 = 76,
    AuxF8 = 77,
    AuxF12 = 78,
    AuxF11 = 79,
    Insert = 80,
    Delete = 81,
    Pad7 = 82,
    Pad9 = 83,
    Pad3 = 84,
    Pad0 = 85,
    PadPoint = 86,
    Menu = 87,

    LvovF6 = 88, LvovF7, LvovF8, LvovF9, LvovF10, LvovF11, LvovF12, // 88..94
    LvovNumStar = 95,
    LvovInsert = 96,
    LvovNumSlash = 97,

    Lat = 98,
    Rus = 99,

    Ms7007LineFeed = 100,
    Ms7007Spare = 101,
    Ms7007Home = 102,
    Ms7007ClearScreen = 103,
    Num0 = 104, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9, // 104..113
    NumPlus = 114,
    NumMinus = 115,
    NumPoint = 116,
    NumSlash = 117,
    NumEnter = 118,

    Equals = 119,     // Bashkiria-2M
    LeftBrace = 120,  // Х
    RightBrace = 121, // Ъ
    Tilde = 122,      // Ю
    Backquote = 123,  // Б
    Yo = 124,         // Ё

    JoyUp = 125, // PK8000 joystick
    JoyDown = 126,
    JoyLeft = 127,
    JoyRight = 128,
    JoyFire1 = 129,
    JoyFire2 = 130,
};

#endif // OVRIX_EMUKEYS_H
