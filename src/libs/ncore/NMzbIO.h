#pragma once
// Byte streams of the binary ("mzb") scene and material files: the abstract stream the record
// reader walks, its forms over a Qt device and over a standard I/O file, and the two decorating
// streams that inflate (zlib) and decipher (AES-128) one block of a file.
//
// The keying of protected blocks (a password, a 16-byte key-material constant and a fill value,
// all build settings) only obfuscates the file format: anyone holding the library can read such
// blocks. It is no protection of their content.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "NCoreGlobal.h"

class QIODevice;

class NCORE_EXPORT vornMZB_io {
public:
    virtual ~vornMZB_io();
    // Bytes read; 0 at the end; (size_t)-1 when the stream failed.
    virtual size_t read(void* buf, size_t len) = 0;
    virtual size_t write(const void* data, size_t size, size_t count) = 0;
    // Origin 0: from the start; 1: from the current position. 0 on success.
    virtual int seek(int64_t offset, int origin) = 0;
    virtual int64_t tell() = 0;
    // At most size - 1 characters, stopping after a line feed; null at the end of data.
    virtual char* readLine(char* buf, int size) = 0;
    virtual bool openInclude(const char* path);
    virtual void closeInclude();
    // Bytes between the current position and the end, or -1 when the stream cannot tell. The
    // reader bounds every length it reads by this.
    virtual int64_t bytesLeft();
};

// Over a Qt device it does not own.
class NCORE_EXPORT QIODeviceMzbIO : public vornMZB_io {
public:
    explicit QIODeviceMzbIO(QIODevice& device) : device_(device) {}
    size_t read(void* buf, size_t len) override;
    size_t write(const void* data, size_t size, size_t count) override;
    int seek(int64_t offset, int origin) override;
    int64_t tell() override;
    char* readLine(char* buf, int size) override;
    int64_t bytesLeft() override;

private:
    QIODevice& device_;
};

// Over a file of the standard I/O library. Includes open on top of the current file and close
// back to it; a file that is already open (the current one or one it was included from) is not
// opened again.
class NCORE_EXPORT StdioMzbIO : public vornMZB_io {
public:
    StdioMzbIO(FILE* file, bool ownsFile);
    ~StdioMzbIO() override;
    StdioMzbIO(const StdioMzbIO&) = delete;
    StdioMzbIO& operator=(const StdioMzbIO&) = delete;

    size_t read(void* buf, size_t len) override;
    size_t write(const void* data, size_t size, size_t count) override;
    int seek(int64_t offset, int origin) override;
    int64_t tell() override;
    char* readLine(char* buf, int size) override;
    bool openInclude(const char* path) override;
    void closeInclude() override;
    int64_t bytesLeft() override;

private:
    FILE* file_;
    std::vector<FILE*> saved_;
    bool ownsFile_;
};

// Inflates a zlib stream of at most `compressedLimit` bytes read from another stream.
class NCORE_EXPORT InflateMzbIO : public vornMZB_io {
public:
    InflateMzbIO(vornMZB_io& source, uint64_t compressedLimit);
    ~InflateMzbIO() override;
    InflateMzbIO(const InflateMzbIO&) = delete;
    InflateMzbIO& operator=(const InflateMzbIO&) = delete;

    size_t read(void* buf, size_t len) override;
    // No compressor is set up: writing is refused.
    size_t write(const void* data, size_t size, size_t count) override;
    int seek(int64_t, int) override { return -1; }
    int64_t tell() override { return -1; }
    char* readLine(char*, int) override { return nullptr; }

private:
    struct State;
    vornMZB_io& source_;
    std::unique_ptr<State> state_;
    uint64_t compressedLeft_;
};

// AES-128 on single 16-byte groups (no chaining).
class NCORE_EXPORT NMzbBlockCipher {
public:
    NMzbBlockCipher();
    ~NMzbBlockCipher();
    NMzbBlockCipher(const NMzbBlockCipher&) = delete;
    NMzbBlockCipher& operator=(const NMzbBlockCipher&) = delete;

    bool setKey(const uint8_t key[16]);
    bool keyed() const { return keyed_; }
    // n is a multiple of 16; each group is transformed on its own. False when not keyed.
    bool encrypt(const uint8_t* in, uint8_t* out, size_t n);
    bool decrypt(const uint8_t* in, uint8_t* out, size_t n);

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
    bool keyed_ = false;
};

// Deciphers the protected payload of one block read from another stream, in chunks of at most
// 1024 bytes. Its write enciphers: whole chunks as they fill, the rest on finishWrite() (zero
// bytes complete the last 16-byte group).
class NCORE_EXPORT DecryptMzbIO : public vornMZB_io {
public:
    explicit DecryptMzbIO(vornMZB_io& stream);
    ~DecryptMzbIO() override;
    DecryptMzbIO(const DecryptMzbIO&) = delete;
    DecryptMzbIO& operator=(const DecryptMzbIO&) = delete;

    // Derives the stream key from a password and a salt; false when the cipher cannot be keyed.
    bool key(const char* password, size_t length, uint32_t salt);
    // The same with the password that protected blocks of the files use.
    bool keyForFiles(uint32_t salt);
    // Starts a payload of `length` bytes; false when the stream was never keyed.
    bool start(uint64_t length);

    // (size_t)-1 on a stream that was never keyed or started.
    size_t read(void* buf, size_t len) override;
    size_t write(const void* data, size_t size, size_t count) override;
    bool finishWrite();
    int seek(int64_t, int) override { return -1; }
    int64_t tell() override { return -1; }
    char* readLine(char*, int) override { return nullptr; }
    int64_t bytesLeft() override;

private:
    bool writeChunk(size_t n);

    vornMZB_io& stream_;
    NMzbBlockCipher cipher_;
    uint8_t streamKey_[16] = {};
    bool keyed_ = false;
    bool started_ = false;
    uint64_t payloadLeft_ = 0;
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    size_t pending_ = 0;  // plaintext bytes in out_ not yet served, from outPos_
    size_t outPos_ = 0;
    size_t writeFill_ = 0;
};
