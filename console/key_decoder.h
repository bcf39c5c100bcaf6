#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/device.h"

// For a terminal in a single-byte character set: the code page 437 byte that each byte
// it sends for a typed character stands for, -1 where there is none.
using TypedByteTable = std::array<std::int16_t, 256>;

// Turns what a terminal sends for its keys into what a PC keyboard gives: plain bytes as
// they are, extended keys as a zero and the PC scan code. Fed bytes with the time they
// arrived; it never reads a clock or a file itself.
//
// Sequences it does not know (terminal replies, focus and mouse reports, graphics
// answers) are read to their end and dropped. A sequence that stops half way is held for
// EscapeDelayMs after its last byte: a lone Escape then comes out as 27, Escape and one
// more byte as the Alt key the user pressed, and a longer fragment is dropped, because
// it was a special key broken up on the way and typing its bytes as text would be wrong.
class KeyDecoder {
public:
    static constexpr int EscapeDelayMs = 50;

    // Typed text in UTF-8 (null, the default) or, byte by byte, in the single-byte set
    // of this table, which must outlive the decoder. Keys and sequences are the same
    // either way; the C1 bytes 0x80..0x9F are never taken as controls.
    void UseSingleByteText(const TypedByteTable* table) { singleByte_ = table; }

    // Decodes bytes that arrived at nowMs (any steady millisecond clock). What was held
    // and is overdue by nowMs is delivered first.
    void Feed(const unsigned char* bytes, std::size_t count, std::int64_t nowMs, KeyQueue& keys);
    // True while the start of a sequence is held for bytes that may complete it.
    bool HoldsPartial() const { return state_ != State::Ground; }
    // Milliseconds from nowMs until the held start is due; -1 when nothing is held.
    int MsUntilDue(std::int64_t nowMs) const;
    // Delivers the held start when it is due at nowMs; before that nothing happens.
    void Expire(std::int64_t nowMs, KeyQueue& keys);
    // Delivers the held start at once: no more bytes will come.
    void Flush(KeyQueue& keys);

private:
    enum class State { Ground, Escape, Csi, LinuxFunction, Ss3, String, StringEscape, MouseReport, Utf8 };

    void Step(unsigned char byte, KeyQueue& keys);
    void StepGround(unsigned char byte, KeyQueue& keys);
    void StepEscape(unsigned char byte, KeyQueue& keys);
    void StepCsi(unsigned char byte, KeyQueue& keys);
    void StepSs3(unsigned char byte, KeyQueue& keys);
    void StepUtf8(unsigned char byte, KeyQueue& keys);
    void DeliverAlt(unsigned char byte, KeyQueue& keys);
    void DispatchCsi(unsigned char final, KeyQueue& keys);
    void DispatchSs3(unsigned char final, KeyQueue& keys);
    void Begin(State state);
    bool AddParameter(unsigned char byte);

    State state_ = State::Ground;
    std::int64_t lastByteMs_ = 0;
    int heldLength_ = 0;            // bytes of the sequence held so far, Escape included
    unsigned char introducer_ = 0;  // the byte after Escape
    bool afterCr_ = false;          // the previous byte was a carriage return

    static constexpr int ParameterCapacity = 16;
    char parameters_[ParameterCapacity] = {};
    int parameterLength_ = 0;
    bool malformed_ = false;  // too long, or carrying intermediate bytes: no key of ours

    int mouseBytesLeft_ = 0;
    char utf8Bytes_[4] = {};  // the character's bytes so far
    int utf8Held_ = 0;
    int utf8Length_ = 0;
    const TypedByteTable* singleByte_ = nullptr;
};
