#include "console/key_decoder.h"

#include "console/cp437.h"
#include "core/utf8.h"

namespace {

// ---------------------------------------------------------------------------------------
// The PC scan codes of the extended keys, plain and with Shift, Ctrl and Alt (0 where
// the PC gives the plain code for that combination).
struct PcKey {
    unsigned char plain, shift, ctrl, alt;
};
constexpr PcKey Up{72, 0, 141, 152}, Down{80, 0, 145, 160}, Left{75, 0, 115, 155}, Right{77, 0, 116, 157};
constexpr PcKey Home{71, 0, 119, 151}, End{79, 0, 117, 159}, PgUp{73, 0, 132, 153}, PgDn{81, 0, 118, 161};
constexpr PcKey Ins{82, 0, 146, 162}, Del{83, 0, 147, 163};
constexpr PcKey Centre{76, 0, 143, 0};  // keypad 5 with Num Lock off
constexpr PcKey F1{59, 84, 94, 104}, F2{60, 85, 95, 105}, F3{61, 86, 96, 106}, F4{62, 87, 97, 107};
constexpr PcKey F5{63, 88, 98, 108}, F6{64, 89, 99, 109}, F7{65, 90, 100, 110}, F8{66, 91, 101, 111};
constexpr PcKey F9{67, 92, 102, 112}, F10{68, 93, 103, 113}, F11{133, 135, 137, 139}, F12{134, 136, 138, 140};
constexpr unsigned char ShiftTab = 15;

// CSI n ~ (xterm, VTE, the linux console; rxvt ends the same numbers in ^ $ @ for Ctrl,
// Shift, Ctrl+Shift). Modifiers come as CSI n ; m ~.
struct NumberedKey {
    int number;
    PcKey key;
};
constexpr NumberedKey TildeKeys[] = {
    {1, Home}, {2, Ins}, {3, Del}, {4, End}, {5, PgUp}, {6, PgDn}, {7, Home}, {8, End},  {11, F1},  {12, F2},
    {13, F3},  {14, F4}, {15, F5}, {17, F6}, {18, F7},  {19, F8},  {20, F9},  {21, F10}, {23, F11}, {24, F12},
};

// CSI X, CSI 1 ; m X and SS3 X: cursor keys in normal and application mode, Home and End,
// F1..F4, keypad 5 (xterm's E, the linux console's G).
struct LetteredKey {
    unsigned char final;
    PcKey key;
};
constexpr LetteredKey LetterKeys[] = {
    {'A', Up},     {'B', Down},   {'C', Right}, {'D', Left}, {'H', Home}, {'F', End},
    {'E', Centre}, {'G', Centre}, {'P', F1},    {'Q', F2},   {'R', F3},   {'S', F4},
};
// rxvt: CSI a..d are Shift+arrows (the PC gives the plain arrows), SS3 a..d Ctrl+arrows.
constexpr LetteredKey RxvtArrows[] = {{'a', Up}, {'b', Down}, {'c', Right}, {'d', Left}};

// The linux console's F1..F5: CSI [ A .. CSI [ E.
constexpr PcKey LinuxFunctionKeys[] = {F1, F2, F3, F4, F5};

// SS3 forms of the keypad in application mode: the key's own character.
struct KeypadKey {
    unsigned char final;
    unsigned char code;
};
constexpr KeypadKey KeypadKeys[] = {
    {'M', 13},  {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'p', '0'}, {'q', '1'},
    {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Escape and a key is that key with Alt: the key's scan code.
constexpr unsigned char AltLetters[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};
constexpr unsigned char AltDigits[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};  // 0..9
struct AltKey {
    unsigned char byte;
    unsigned char scanCode;
};
constexpr AltKey AltOthers[] = {
    {'-', 130}, {'=', 131}, {'[', 26}, {']', 27}, {';', 39}, {'\'', 40}, {'`', 41}, {'\\', 43},
    {',', 51},  {'.', 52},  {'/', 53}, {127, 14}, {8, 14},   {13, 28},   {9, 165},
};

constexpr unsigned char Esc = 27;
constexpr unsigned char Bel = 7;

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). The PC picks Alt over
// Ctrl over Shift, and gives the plain key where it has no code for the combination.
unsigned char WithModifiers(const PcKey& key, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    if ((bits & (2 | 8)) != 0 && key.alt != 0) return key.alt;
    if ((bits & 4) != 0 && key.ctrl != 0) return key.ctrl;
    if ((bits & 1) != 0 && key.shift != 0) return key.shift;
    return key.plain;
}

// The numbers of a parameter string "n;m": false when it holds anything else (private
// markers such as ? < > =, sub-parameters, more than four numbers).
struct Numbers {
    int values[4] = {};
    int count = 0;
};
bool ParseNumbers(const char* text, int length, Numbers& numbers) {
    if (length == 0) return true;
    numbers.count = 1;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ';') {
            if (numbers.count == 4) return false;
            ++numbers.count;
        } else if (c >= '0' && c <= '9') {
            int& value = numbers.values[numbers.count - 1];
            if (value > 9999) return false;
            value = value * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

void KeyDecoder::Feed(const unsigned char* bytes, std::size_t count, std::int64_t nowMs, KeyQueue& keys) {
    if (count == 0) return;
    Expire(nowMs, keys);
    for (std::size_t i = 0; i < count; ++i) Step(bytes[i], keys);
    lastByteMs_ = nowMs;
}

int KeyDecoder::MsUntilDue(std::int64_t nowMs) const {
    if (!HoldsPartial()) return -1;
    std::int64_t left = lastByteMs_ + EscapeDelayMs - nowMs;
    return left > 0 ? static_cast<int>(left) : 0;
}

void KeyDecoder::Expire(std::int64_t nowMs, KeyQueue& keys) {
    if (HoldsPartial() && nowMs - lastByteMs_ >= EscapeDelayMs) Flush(keys);
}

void KeyDecoder::Flush(KeyQueue& keys) {
    State held = state_;
    state_ = State::Ground;
    if (held == State::Escape) {
        keys.Push(Esc);
    } else if (heldLength_ == 2 && (held == State::Csi || held == State::Ss3 || held == State::String)) {
        // Only the introducer came: the user pressed Alt with [ O P ] _ or ^.
        DeliverAlt(introducer_, keys);
    }
    // Anything longer was a special key broken up on the way: dropped.
}

void KeyDecoder::Begin(State state) {
    state_ = state;
    if (state == State::Escape) {
        heldLength_ = 1;
        parameterLength_ = 0;
        malformed_ = false;
    }
}

void KeyDecoder::Step(unsigned char byte, KeyQueue& keys) {
    if (state_ != State::Ground && heldLength_ < 1000) ++heldLength_;
    switch (state_) {
        case State::Ground:
            StepGround(byte, keys);
            break;
        case State::Escape:
            StepEscape(byte, keys);
            break;
        case State::Csi:
            StepCsi(byte, keys);
            break;
        case State::LinuxFunction:
            state_ = State::Ground;
            if (byte >= 'A' && byte <= 'E')
                keys.PushExtended(LinuxFunctionKeys[byte - 'A'].plain);
            else if (byte < 0x40 || byte > 0x7E)
                Step(byte, keys);
            break;
        case State::Ss3:
            StepSs3(byte, keys);
            break;
        case State::String:
            if (byte == Esc)
                state_ = State::StringEscape;
            else if (byte == Bel && introducer_ == ']')  // xterm ends its OSC replies with BEL
                state_ = State::Ground;
            break;
        case State::StringEscape:
            if (byte == '\\') {
                state_ = State::Ground;
            } else {  // an Escape that does not end the string starts a new sequence
                Begin(State::Escape);
                Step(byte, keys);
            }
            break;
        case State::MouseReport:
            if (--mouseBytesLeft_ == 0) state_ = State::Ground;
            break;
        case State::Utf8:
            StepUtf8(byte, keys);
            break;
    }
    afterCr_ = byte == 13;
}

void KeyDecoder::StepGround(unsigned char byte, KeyQueue& keys) {
    if (byte == 0) return;  // Ctrl+Space and padding
    if (byte == Esc) {
        Begin(State::Escape);
    } else if (byte == 10) {
        // Enter is CR from a terminal; a pipe sends LF, or CR LF: each gives one Enter.
        if (!afterCr_) keys.Push(13);
    } else if (byte == 127) {
        keys.Push(8);
    } else if (byte < 0x80) {
        keys.Push(byte);
    } else if (singleByte_ != nullptr) {
        int code = (*singleByte_)[byte];
        if (code >= 0) keys.Push(static_cast<unsigned char>(code));
    } else if (const int length = Utf8LengthFromLead(byte); length >= 2) {
        utf8Length_ = length;
        utf8Bytes_[0] = static_cast<char>(byte);
        utf8Held_ = 1;
        state_ = State::Utf8;
        heldLength_ = 1;
    }
    // Other bytes of 128 and above cannot start a UTF-8 character, or are not a typed
    // character of the single-byte set: dropped.
}

void KeyDecoder::StepEscape(unsigned char byte, KeyQueue& keys) {
    introducer_ = byte;
    switch (byte) {
        case '[':
            state_ = State::Csi;
            return;
        case 'O':
            state_ = State::Ss3;
            return;
        case 'P':  // DCS
        case ']':  // OSC
        case '_':  // APC
        case '^':  // PM
            state_ = State::String;
            return;
        case Esc:  // Escape pressed twice: the first one is complete
            keys.Push(Esc);
            Begin(State::Escape);
            return;
        default:
            state_ = State::Ground;
            DeliverAlt(byte, keys);
    }
}

void KeyDecoder::DeliverAlt(unsigned char byte, KeyQueue& keys) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
    if (byte >= 'A' && byte <= 'Z') {
        keys.PushExtended(AltLetters[byte - 'A']);
        return;
    }
    if (byte >= '0' && byte <= '9') {
        keys.PushExtended(AltDigits[byte - '0']);
        return;
    }
    for (const AltKey& alt : AltOthers)
        if (alt.byte == byte) {
            keys.PushExtended(alt.scanCode);
            return;
        }
    // No PC code for it: Escape, then the key on its own.
    keys.Push(Esc);
    StepGround(byte, keys);
}

bool KeyDecoder::AddParameter(unsigned char byte) {
    if (byte >= 0x30 && byte <= 0x3F) {
        if (parameterLength_ == ParameterCapacity)
            malformed_ = true;
        else
            parameters_[parameterLength_++] = static_cast<char>(byte);
        return true;
    }
    if (byte >= 0x20 && byte <= 0x2F) {
        malformed_ = true;
        return true;
    }
    return false;
}

void KeyDecoder::StepCsi(unsigned char byte, KeyQueue& keys) {
    if (heldLength_ == 3 && byte == '[') {
        state_ = State::LinuxFunction;
        return;
    }
    if (heldLength_ == 3 && byte == 'M') {  // X10 mouse report: three raw bytes follow
        state_ = State::MouseReport;
        mouseBytesLeft_ = 3;
        return;
    }
    if (AddParameter(byte)) return;
    if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        DispatchCsi(byte, keys);
    } else if (byte == Esc) {
        Begin(State::Escape);
    } else {  // a control or 8-bit byte cuts the sequence off and counts by itself
        state_ = State::Ground;
        StepGround(byte, keys);
    }
}

void KeyDecoder::StepSs3(unsigned char byte, KeyQueue& keys) {
    if (AddParameter(byte)) return;
    if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        DispatchSs3(byte, keys);
    } else if (byte == Esc) {
        Begin(State::Escape);
    } else {
        state_ = State::Ground;
        StepGround(byte, keys);
    }
}

void KeyDecoder::StepUtf8(unsigned char byte, KeyQueue& keys) {
    if (!IsUtf8Continuation(byte)) {  // broken character: dropped, the byte counts by itself
        state_ = State::Ground;
        StepGround(byte, keys);
        return;
    }
    utf8Bytes_[utf8Held_++] = static_cast<char>(byte);
    if (utf8Held_ < utf8Length_) return;
    state_ = State::Ground;
    // An overlong form, a surrogate or a code point past U+10FFFF is no typed character:
    // its bytes are taken whole and dropped.
    const Utf8Character character = ReadUtf8(std::string_view(utf8Bytes_, static_cast<size_t>(utf8Length_)));
    if (character.length == 0) return;
    int code = Cp437FromUnicode(character.code);
    // Below 128 the set's glyphs stand for control keys; typing them is not pressing those.
    if (code >= 128) keys.Push(static_cast<unsigned char>(code));
}

void KeyDecoder::DispatchCsi(unsigned char final, KeyQueue& keys) {
    Numbers numbers;
    if (malformed_ || !ParseNumbers(parameters_, parameterLength_, numbers)) return;
    int first = numbers.values[0];
    int modifier = numbers.count >= 2 ? numbers.values[1] : 1;

    if (final == '~' || final == '^' || final == '$' || final == '@') {
        if (final == '^') modifier = 5;
        if (final == '$') modifier = 2;
        if (final == '@') modifier = 6;
        for (const NumberedKey& entry : TildeKeys)
            if (entry.number == first) {
                keys.PushExtended(WithModifiers(entry.key, modifier));
                return;
            }
        return;
    }
    if (final == 'Z') {
        keys.PushExtended(ShiftTab);
        return;
    }
    // The lettered keys carry no number, or 1 before their modifier; a cursor position
    // report (CSI row ; column R) has other numbers and is dropped.
    if (numbers.count > 2 || first > 1) return;
    for (const LetteredKey& entry : LetterKeys)
        if (entry.final == final) {
            keys.PushExtended(WithModifiers(entry.key, modifier));
            return;
        }
    if (numbers.count == 0)
        for (const LetteredKey& entry : RxvtArrows)
            if (entry.final == final) {
                keys.PushExtended(entry.key.plain);
                return;
            }
}

void KeyDecoder::DispatchSs3(unsigned char final, KeyQueue& keys) {
    Numbers numbers;
    if (malformed_ || !ParseNumbers(parameters_, parameterLength_, numbers) || numbers.count > 2) return;
    // Some terminals put the modifier alone between SS3 and the letter.
    int modifier = numbers.count == 2 ? numbers.values[1] : numbers.count == 1 ? numbers.values[0] : 1;
    for (const LetteredKey& entry : LetterKeys)
        if (entry.final == final && final != 'G') {  // G is the linux console's, CSI only
            keys.PushExtended(WithModifiers(entry.key, modifier));
            return;
        }
    if (numbers.count != 0) return;
    for (const LetteredKey& entry : RxvtArrows)
        if (entry.final == final) {
            keys.PushExtended(entry.key.ctrl);
            return;
        }
    for (const KeypadKey& entry : KeypadKeys)
        if (entry.final == final) {
            keys.Push(entry.code);
            return;
        }
}
