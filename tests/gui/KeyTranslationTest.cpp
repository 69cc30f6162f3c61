// Host keys to the core's key codes: the key and the keypad flag decide, nothing else;
// End is kept by the window for fast forward.

#include <gtest/gtest.h>

#include "gui/MainWindow.h"

#include <QKeyEvent>

namespace {

// Runs tables of inputs through MainWindow's static translation functions and compares each answer
// with the expected one, so no window or machine is built. A KeyCase row gives translateKey a Qt
// key and a keypad flag. The overload that takes an event must then draw the same flag from the
// event's modifiers and drop the rest. keyRequest has a table of its own, because its answer also
// depends on Alt and on press or release.
struct KeyCase {
    int qtKey;
    // Stands for Qt::KeypadModifier on a real event. It separates keys that share one Qt code:
    // Key_Home gives Home without it and Num7 with it.
    bool keypad;
    // PalKeyCode::None is a full expectation here: the key must be left untranslated, not mapped
    // to some neighbour.
    PalKeyCode expected;
};

// Qt reports the symbol typed, not the key cap, so shifted symbols stand beside their base key:
// Key_Exclam must give Digit1 just as Key_1 does. The flag does not change every key: Key_Enter
// and Key_Clear give keypad codes with either value, and Key_7 stays Digit7 even with it.
const KeyCase keyCases[] = {
    {Qt::Key_A, false, PalKeyCode::A},
    {Qt::Key_M, false, PalKeyCode::M},
    {Qt::Key_Z, false, PalKeyCode::Z},
    {Qt::Key_1, false, PalKeyCode::Digit1},
    {Qt::Key_Exclam, false, PalKeyCode::Digit1},
    {Qt::Key_2, false, PalKeyCode::Digit2},
    {Qt::Key_At, false, PalKeyCode::Digit2},
    {Qt::Key_NumberSign, false, PalKeyCode::Digit3},
    {Qt::Key_Dollar, false, PalKeyCode::Digit4},
    {Qt::Key_Percent, false, PalKeyCode::Digit5},
    {Qt::Key_AsciiCircum, false, PalKeyCode::Digit6},
    {Qt::Key_Ampersand, false, PalKeyCode::Digit7},
    {Qt::Key_8, false, PalKeyCode::Digit8},
    {Qt::Key_Asterisk, false, PalKeyCode::Digit8}, // Shift+8 on a US keyboard
    {Qt::Key_Asterisk, true, PalKeyCode::NumStar},
    {Qt::Key_9, false, PalKeyCode::Digit9},
    {Qt::Key_ParenLeft, false, PalKeyCode::Digit9},
    {Qt::Key_0, false, PalKeyCode::Digit0},
    {Qt::Key_ParenRight, false, PalKeyCode::Digit0},
    {Qt::Key_Return, false, PalKeyCode::Enter},
    {Qt::Key_Enter, false, PalKeyCode::NumEnter},
    {Qt::Key_Enter, true, PalKeyCode::NumEnter},
    {Qt::Key_Escape, false, PalKeyCode::Esc},
    {Qt::Key_Backspace, false, PalKeyCode::Backspace},
    {Qt::Key_Tab, false, PalKeyCode::Tab},
    {Qt::Key_Space, false, PalKeyCode::Space},
    {Qt::Key_Underscore, false, PalKeyCode::Minus},
    {Qt::Key_Minus, false, PalKeyCode::Minus},
    {Qt::Key_Minus, true, PalKeyCode::NumMinus},
    {Qt::Key_Equal, false, PalKeyCode::Equals},
    {Qt::Key_Plus, false, PalKeyCode::Equals},
    {Qt::Key_Plus, true, PalKeyCode::NumPlus},
    {Qt::Key_BracketLeft, false, PalKeyCode::LeftBracket},
    {Qt::Key_BraceLeft, false, PalKeyCode::LeftBracket},
    {Qt::Key_BracketRight, false, PalKeyCode::RightBracket},
    {Qt::Key_BraceRight, false, PalKeyCode::RightBracket},
    {Qt::Key_Backslash, false, PalKeyCode::Backslash},
    {Qt::Key_Bar, false, PalKeyCode::Backslash},
    {Qt::Key_Semicolon, false, PalKeyCode::Semicolon},
    {Qt::Key_Colon, false, PalKeyCode::Semicolon},
    {Qt::Key_Apostrophe, false, PalKeyCode::Apostrophe},
    {Qt::Key_QuoteDbl, false, PalKeyCode::Apostrophe},
    {Qt::Key_QuoteLeft, false, PalKeyCode::Backquote},
    {Qt::Key_AsciiTilde, false, PalKeyCode::Backquote},
    {Qt::Key_Comma, false, PalKeyCode::Comma},
    {Qt::Key_Less, false, PalKeyCode::Comma},
    {Qt::Key_Period, false, PalKeyCode::Period},
    {Qt::Key_Greater, false, PalKeyCode::Period},
    {Qt::Key_Period, true, PalKeyCode::Period}, // keypad point with Num Lock on
    {Qt::Key_Slash, false, PalKeyCode::Slash},
    {Qt::Key_Question, false, PalKeyCode::Slash},
    {Qt::Key_Slash, true, PalKeyCode::NumSlash},
    {Qt::Key_Question, true, PalKeyCode::NumSlash},
    {Qt::Key_CapsLock, false, PalKeyCode::CapsLock},
    {Qt::Key_F1, false, PalKeyCode::F1},
    {Qt::Key_F5, false, PalKeyCode::F5},
    {Qt::Key_F12, false, PalKeyCode::F12},
    {Qt::Key_ScrollLock, false, PalKeyCode::ScrollLock},
    {Qt::Key_Pause, false, PalKeyCode::Pause},
    {Qt::Key_Insert, false, PalKeyCode::Insert},
    {Qt::Key_Insert, true, PalKeyCode::Num0},
    {Qt::Key_Home, false, PalKeyCode::Home},
    {Qt::Key_Home, true, PalKeyCode::Num7}, // keypad 7, Num Lock off
    {Qt::Key_7, true, PalKeyCode::Digit7},  // keypad 7, Num Lock on
    {Qt::Key_PageUp, false, PalKeyCode::PageUp},
    {Qt::Key_PageUp, true, PalKeyCode::Num9},
    {Qt::Key_Delete, false, PalKeyCode::Delete},
    {Qt::Key_Delete, true, PalKeyCode::NumPoint},
    {Qt::Key_End, false, PalKeyCode::End},
    {Qt::Key_End, true, PalKeyCode::Num1},
    {Qt::Key_PageDown, false, PalKeyCode::PageDown},
    {Qt::Key_PageDown, true, PalKeyCode::Num3},
    {Qt::Key_Right, false, PalKeyCode::Right},
    {Qt::Key_Right, true, PalKeyCode::Num6},
    {Qt::Key_Left, false, PalKeyCode::Left},
    {Qt::Key_Left, true, PalKeyCode::Num4},
    {Qt::Key_Down, false, PalKeyCode::Down},
    {Qt::Key_Down, true, PalKeyCode::Num2},
    {Qt::Key_Up, false, PalKeyCode::Up},
    {Qt::Key_Up, true, PalKeyCode::Num8},
    {Qt::Key_Clear, false, PalKeyCode::Num5},
    {Qt::Key_Clear, true, PalKeyCode::Num5},
    {Qt::Key_NumLock, false, PalKeyCode::NumLock},
    {Qt::Key_Shift, false, PalKeyCode::LShift},
    {Qt::Key_Control, false, PalKeyCode::LCtrl},
    {Qt::Key_Alt, false, PalKeyCode::LAlt},
    {Qt::Key_Meta, false, PalKeyCode::LMeta},
    {Qt::Key_Menu, false, PalKeyCode::Menu},
    {Qt::Key_Backtab, false, PalKeyCode::Tab},
    {Qt::Key_Print, false, PalKeyCode::None},
    {Qt::Key_SysReq, false, PalKeyCode::None},
    {0x0416, false, PalKeyCode::None}, // a Cyrillic letter key (Ж)
    {Qt::Key_F13, false, PalKeyCode::None},
};

} // namespace

TEST(KeyTranslation, QtKeyAndKeypadFlagGiveTheKeyCode)
{
    // A mismatch does not stop the loop, so one run reports every wrong row; the hexadecimal key
    // code in the message identifies the row.
    for (const KeyCase& c : keyCases)
        EXPECT_EQ(MainWindow::translateKey(c.qtKey, c.keypad), c.expected)
            << "Qt key 0x" << std::hex << c.qtKey << (c.keypad ? " with keypad" : "");
}

TEST(KeyTranslation, EventModifiersOtherThanKeypadAreIgnored)
{
    // Same answer as the table row for Key_Asterisk without the keypad flag; Shift adds nothing,
    // since the symbol already implies it.
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Asterisk, Qt::ShiftModifier, "*");
    EXPECT_EQ(MainWindow::translateKey(&shifted), PalKeyCode::Digit8);
    // Two modifiers are set at once, so the keypad bit has to be picked out of the set; comparing
    // the whole set with KeypadModifier would miss it and give Digit8.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ShiftModifier, "*");
    EXPECT_EQ(MainWindow::translateKey(&keypad), PalKeyCode::NumStar);
    // Alt and Ctrl held together must not turn the arrow into None or a keypad code.
    QKeyEvent altUp(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(MainWindow::translateKey(&altUp), PalKeyCode::Up);
}

TEST(KeyTranslation, EndKeyIsFastForwardNotAMachineKey)
{
    struct Case {
        int qtKey;
        // The whole set is passed, unlike the single flag of translateKey, because Alt selects
        // between two requests here.
        Qt::KeyboardModifiers modifiers;
        // Release gives ForwardOff with or without Alt. Someone who presses Alt+End for
        // FullThrottle and lets go of Alt first still ends it when End comes up.
        bool pressed;
        // SysReq::None means that the key asks nothing of the window, as for Home, or for End with
        // the keypad flag.
        SysReq expected;
    } cases[] = {
        {Qt::Key_End, Qt::NoModifier, true, SysReq::ForwardOn},
        {Qt::Key_End, Qt::AltModifier, true, SysReq::FullThrottle},
        {Qt::Key_End, Qt::NoModifier, false, SysReq::ForwardOff},
        {Qt::Key_End, Qt::AltModifier, false, SysReq::ForwardOff},
        {Qt::Key_End, Qt::ShiftModifier, true, SysReq::ForwardOn},
        // The keypad's End with Num Lock off is the machine's keypad 1.
        {Qt::Key_End, Qt::KeypadModifier, true, SysReq::None},
        {Qt::Key_End, Qt::KeypadModifier | Qt::AltModifier, true, SysReq::None},
        {Qt::Key_End, Qt::KeypadModifier, false, SysReq::None},
        {Qt::Key_Home, Qt::NoModifier, true, SysReq::None},
        {Qt::Key_A, Qt::AltModifier, true, SysReq::None},
    };
    // The stream is still in hexadecimal after the key code, so the modifiers print in that form
    // too; the cast to int is what makes them a plain number.
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::keyRequest(c.qtKey, c.modifiers, c.pressed), c.expected)
            << "key 0x" << std::hex << c.qtKey << " modifiers 0x" << int(c.modifiers) << " pressed " << c.pressed;
}
