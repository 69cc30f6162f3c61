/*
 * Turns the text of a key script into a list of strokes, each a key with its character and
 * modifiers, or a pause. parseKeyScript walks the text once: plain characters go to keyFor, while
 * text in braces is either a WAIT or loses its modifier prefixes and goes to parseKeyName. That
 * tries the named keys, then the function keys, then keyFor for a single character. Parsing stops
 * at the first thing it can't read, and the strokes found before it stay in the list.
 */
#include "bench/KeyScript.h"

#include <cstdlib>

namespace {

// The host key that types a character on a US keyboard (with Shift for the upper signs);
// the character goes along with both the press and the release, as a host sends it. Every
// printable ASCII character has its key.
PalKeyCode keyFor(char c)
{
    // Both cases give the same key, so 'b' and 'B' are A + 1; only the character stored by the
    // caller tells them apart. This and the digits below need PalKeyCode to number A to Z and
    // Digit1 to Digit9 in a row.
    if (c >= 'A' && c <= 'Z')
        return PalKeyCode(int(PalKeyCode::A) + (c - 'A'));
    if (c >= 'a' && c <= 'z')
        return PalKeyCode(int(PalKeyCode::A) + (c - 'a'));
    if (c >= '1' && c <= '9')
        return PalKeyCode(int(PalKeyCode::Digit1) + (c - '1'));
    switch (c) {
    case '0': return PalKeyCode::Digit0;
    case '\n': return PalKeyCode::Enter;
    case ' ': return PalKeyCode::Space;
    case ',': return PalKeyCode::Comma;
    case '.': return PalKeyCode::Period;
    case '/': return PalKeyCode::Slash;
    case '-': return PalKeyCode::Minus;
    case '=': return PalKeyCode::Equals;
    case ';': return PalKeyCode::Semicolon;
    case '\'': return PalKeyCode::Apostrophe;
    case '[': return PalKeyCode::LeftBracket;
    case ']': return PalKeyCode::RightBracket;
    case '\\': return PalKeyCode::Backslash;
    case '`': return PalKeyCode::Backquote;
    case '!': return PalKeyCode::Digit1;
    case '@': return PalKeyCode::Digit2;
    case '#': return PalKeyCode::Digit3;
    case '$': return PalKeyCode::Digit4;
    case '%': return PalKeyCode::Digit5;
    case '^': return PalKeyCode::Digit6;
    case '&': return PalKeyCode::Digit7;
    case '*': return PalKeyCode::Digit8;
    case '(': return PalKeyCode::Digit9;
    case ')': return PalKeyCode::Digit0;
    case '_': return PalKeyCode::Minus;
    case '+': return PalKeyCode::Equals;
    case '{': return PalKeyCode::LeftBracket;
    case '}': return PalKeyCode::RightBracket;
    case '|': return PalKeyCode::Backslash;
    case ':': return PalKeyCode::Semicolon;
    case '"': return PalKeyCode::Apostrophe;
    case '<': return PalKeyCode::Comma;
    case '>': return PalKeyCode::Period;
    case '?': return PalKeyCode::Slash;
    case '~': return PalKeyCode::Backquote;
    // None tells the callers that no key types the character. Control characters other than
    // newline and bytes above 126 end here.
    default: return PalKeyCode::None;
    }
}

struct NamedKey {
    const char* name;
    PalKeyCode key;
    unsigned unicode;
};

// Names match in full and in upper case only. A bare opening brace starts a name, so typing one
// takes {LBRACE} or {{}; a closing brace outside a name types itself.
const NamedKey namedKeys[] = {
    {"ENTER", PalKeyCode::Enter, '\r'},   {"ESC", PalKeyCode::Esc, 27},         {"TAB", PalKeyCode::Tab, '\t'},
    {"SPACE", PalKeyCode::Space, ' '},    {"BS", PalKeyCode::Backspace, 8},     {"DEL", PalKeyCode::Delete, 0},
    {"INS", PalKeyCode::Insert, 0},       {"HOME", PalKeyCode::Home, 0},        {"END", PalKeyCode::End, 0},
    {"PGUP", PalKeyCode::PageUp, 0},      {"PGDN", PalKeyCode::PageDown, 0},    {"UP", PalKeyCode::Up, 0},
    {"DOWN", PalKeyCode::Down, 0},        {"LEFT", PalKeyCode::Left, 0},        {"RIGHT", PalKeyCode::Right, 0},
    {"LBRACE", PalKeyCode::LeftBracket, '{'}, {"RBRACE", PalKeyCode::RightBracket, '}'},
};

// A named key, a function key or a single character, as it stands after its modifiers.
bool parseKeyName(const std::string& name, KeyStroke& stroke)
{
    for (const NamedKey& named : namedKeys)
        if (name == named.name) {
            stroke.key = named.key;
            stroke.unicode = named.unicode;
            return true;
        }
    // F alone is one character long and falls through to the letter. atoi stops at the first
    // non-digit, so the digits-only check is what refuses F1X, which would otherwise pass as F1.
    // The stroke's unicode stays 0.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12 && name.find_first_not_of("0123456789", 1) == std::string::npos) {
            stroke.key = PalKeyCode(int(PalKeyCode::F1) + n - 1);
            return true;
        }
    }
    if (name.size() == 1) {
        stroke.key = keyFor(name[0]);
        stroke.unicode = unsigned(uint8_t(name[0]));
        return stroke.key != PalKeyCode::None;
    }
    return false;
}

} // namespace

const char* const keyScriptHelp =
    "  Keys: characters are typed as on a US keyboard (\\n is Enter); in braces a named key\n"
    "  {ENTER} {ESC} {TAB} {SPACE} {BS} {DEL} {INS} {HOME} {END} {PGUP} {PGDN} {UP} {DOWN}\n"
    "  {LEFT} {RIGHT} {F1}..{F12} {LBRACE} {RBRACE}, with modifiers {SHIFT+A} {CTRL+C}\n"
    "  {ALT+X} {SHIFT+F6}, or a pause {WAIT 500} (milliseconds). Each key is held 100 ms\n"
    "  and released for 100 ms; typing starts 0.5 s into the run.\n";

// The key script of --keys as strokes; false (with the offending text in error) on a name
// in braces that means nothing, an unclosed brace or a character no host key types.
bool parseKeyScript(const std::string& text, std::vector<KeyStroke>& strokes, std::string& error)
{
    strokes.clear();
    for (size_t i = 0; i < text.size(); i++) {
        KeyStroke stroke;
        char c = text[i];
        // A backslash and an n together are one Enter, and the extra ++i steps over the n. A
        // backslash before anything else, or at the end of the text, is typed as itself.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            stroke.key = PalKeyCode::Enter;
            stroke.unicode = '\r';
            ++i;
        } else if (c == '{') {
            size_t close = text.find('}', i + 1);
            if (close == std::string::npos) {
                error = text.substr(i);
                return false;
            }
            std::string name = text.substr(i + 1, close - i - 1);
            // The loop's own ++i then steps past the closing brace, also when the pause below
            // leaves by continue.
            i = close;
            if (name.compare(0, 5, "WAIT ") == 0) {
                char* end = nullptr;
                double ms = std::strtod(name.c_str() + 5, &end);
                // No number, as in {WAIT }, leaves end where it started; text after the number, as
                // in {WAIT 5s}, leaves it short of the end. {WAIT 500} becomes 0.5 seconds, in a
                // stroke whose key stays None.
                if (end == name.c_str() + 5 || *end || ms < 0) {
                    error = "{" + name + "}";
                    return false;
                }
                stroke.pauseSeconds = ms / 1000.0;
                strokes.push_back(stroke);
                continue;
            }
            std::string keyName = name;
            // Prefixes may come in any order. One with nothing after it is not stripped, so
            // {SHIFT+} fails as an unknown name, while {SHIFT++} strips to + and holds Shift with
            // the Equals key.
            for (;;) {
                if (keyName.compare(0, 6, "SHIFT+") == 0 && keyName.size() > 6) {
                    stroke.shift = true;
                    keyName.erase(0, 6);
                } else if (keyName.compare(0, 5, "CTRL+") == 0 && keyName.size() > 5) {
                    stroke.ctrl = true;
                    keyName.erase(0, 5);
                } else if (keyName.compare(0, 4, "ALT+") == 0 && keyName.size() > 4) {
                    stroke.alt = true;
                    keyName.erase(0, 4);
                } else {
                    break;
                }
            }
            if (!parseKeyName(keyName, stroke)) {
                error = "{" + name + "}";
                return false;
            }
            // A shifted letter is the capital, as the host sends it with the key.
            if (stroke.shift && keyName.size() == 1 && keyName[0] >= 'a' && keyName[0] <= 'z')
                stroke.unicode = unsigned(keyName[0] - 'a' + 'A');
        } else {
            stroke.key = keyFor(c);
            // Going through uint8_t keeps a negative char from becoming a huge unsigned value.
            stroke.unicode = c == '\n' ? '\r' : unsigned(uint8_t(c));
            if (stroke.key == PalKeyCode::None) {
                error = std::string(1, c);
                return false;
            }
        }
        strokes.push_back(stroke);
    }
    return true;
}
