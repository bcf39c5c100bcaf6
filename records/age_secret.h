#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Bytes that must never reach the disk or a core file: kept in memory locked against
// swapping (sodium_mlock) and wiped when they go (sodium_munlock zeroes them first).
class SecretBytes {
public:
    explicit SecretBytes(size_t capacity);
    ~SecretBytes();
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return bytes_.get(); }
    const unsigned char* data() const { return bytes_.get(); }
    size_t capacity() const { return capacity_; }
    size_t size() const { return size_; }
    // Sets the length in use, at most the capacity.
    void Resize(size_t size) { size_ = size < capacity_ ? size : capacity_; }
    // Replaces the contents; false (and nothing kept) when text does not fit.
    bool Assign(std::string_view text);
    void Wipe();
    std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.get()), size_}; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

// Room for a passphrase typed at a prompt: longer ones are refused rather than cut.
constexpr size_t PassphraseCapacity = 1024;

// A random file key, an X25519 secret and an scrypt-derived key: what locked memory holds.
constexpr size_t FileKeySize = 16;
constexpr size_t X25519KeySize = 32;

// Wipes a string that held plain records or key text, before it is freed.
void WipeString(std::string& text);

// Wipes the string it watches when the scope ends, on every way out of it.
class WipedAtEnd {
public:
    explicit WipedAtEnd(std::string& text) : text_(text) {}
    ~WipedAtEnd() { WipeString(text_); }
    WipedAtEnd(const WipedAtEnd&) = delete;
    WipedAtEnd& operator=(const WipedAtEnd&) = delete;

private:
    std::string& text_;
};
