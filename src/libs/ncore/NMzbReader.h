#pragma once
// The record reader of the binary ("mzb") scene and material files: it checks the file header
// and walks the tagged records, handing every statement to a handler. Messages are printed to
// standard output, each ending in a line feed; nothing is thrown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NCoreGlobal.h"

class vornMZB_io;

// The value of an array parameter: `count` elements of the type's size, one after the other.
struct vornMZB_array {
    uint64_t count = 0;
    const void* elements = nullptr;
};

// The value of a text-array parameter (type 32778).
struct vornMZB_text_list {
    uint64_t count = 0;
    const char* const* texts = nullptr;
};

// Receives the statements of a record stream. Texts are NUL-terminated and valid only during the
// call. Every operation does nothing by default (and answers false or 0).
class NCORE_EXPORT vornMZB_handler {
public:
    virtual ~vornMZB_handler();
    virtual void onFlagged42(const char* text, int flag);
    virtual void onRecord44();
    virtual void onFlagged37(const char* text, int flag);
    virtual void onRecord39();
    virtual void onRecord45(const char* text);
    virtual void onRecord46();
    virtual void onRecord51(const char* first, const char* second);
    virtual void onRecord52();
    virtual bool beginModule(const char* name);
    virtual void endModule();
    virtual void onRecord35();
    virtual void onRecord36();
    // Null for an empty payload.
    virtual void onRecord1(const char* text);
    virtual void onRecord2();
    virtual void onRecord9();
    virtual void onRecord10();
    virtual void onRecord49(const char* first, const char* second, const char* third);
    virtual void onRecord50();
    virtual void onRecord40(const char* text);
    virtual void onRecord41();
    // 128 bytes.
    virtual void onRecord57(const uint8_t* data);
    virtual void onRecord47(const char* text);
    virtual void onRecord48();
    virtual void onFlagged5(const char* text, int flag);
    virtual void onRecord55(uint32_t value);
    virtual void onRecord7();
    virtual void onRecord8(uint32_t first, uint32_t second);
    virtual void onRecord3(const char* text, uint32_t value);
    virtual void onRecord4();
    // value points to the type's value: a scalar, a text (type 10), a vornMZB_array (types with
    // bit 0x8000 but 32778) or a vornMZB_text_list (32778).
    virtual bool parameter(const char* name, uint32_t type, const void* value);
    virtual void onRecord25(const char* text, uint32_t value);
    virtual void beginList(const char* name);
    virtual void endList();
    virtual void listItem(uint32_t type, const int32_t* value);
    virtual uint32_t parameterType(const char* name);
    virtual void onRecord30(const char* second, const char* first);
    virtual void onRecord72(const char* name, float value);
    virtual void blob(const uint8_t* data, uint64_t size);
    virtual void onRecord28(uint32_t value);
    // 4 bytes.
    virtual void onRecord29(const uint8_t* data);
    // The handler takes the data.
    virtual void onRecord33(uint32_t value, std::vector<uint8_t>&& data);
    virtual void onRecord34();
    virtual void onRecord56(uint32_t value);
    // second is null when empty.
    virtual bool onRecord31(const char* first, uint32_t value, const char* second);
    virtual void onRecord32();
    virtual void include(const char* path);
    virtual void onRecord77(const char* text, uint32_t value);
};

class NCORE_EXPORT MzbReader {
public:
    // Blocks and includes nest at most this deep; a deeper one is not read.
    static constexpr int kMaxNesting = 16;
    static constexpr size_t kBufferSize = 4096;

    explicit MzbReader(vornMZB_io& io);
    // fileName names the stream in messages (a block inherits its file's name, an include its own).
    MzbReader(vornMZB_io& io, std::string fileName);
    ~MzbReader();
    MzbReader(const MzbReader&) = delete;
    MzbReader& operator=(const MzbReader&) = delete;

    // Reads and checks the header from the stream's current position, leaving the stream right
    // after it.
    bool readHeader();
    // Mode 0 dispatches every record, mode 1 only the blob record (27), mode 2 only the module
    // records and integer parameters (53, 54, 14). False when the data ran short, a protected
    // block could not be keyed or an included file could not be read whole.
    bool parse(vornMZB_handler& handler, int mode);

    // The 128 header bytes (unread ones zero).
    const uint8_t* header() const { return header_; }
    uint32_t headerVersion() const;
    uint64_t recordStreamOffset() const;
    // Bytes the header takes in the file (64 or 128); 0 before a successful readHeader.
    int headerSize() const { return headerSize_; }
    // A statement the handler refused, or a block or include that could not be read.
    bool failedStatement() const { return failed_; }

private:
    class Text;
    class BlockSlice;
    friend class BlockSlice;

    MzbReader(vornMZB_io& io, const MzbReader& parent, std::string fileName);

    bool parseRecords(vornMZB_handler& handler, int mode);
    bool refill();
    bool byte(uint8_t& b);
    bool bytes(void* dst, uint64_t n);
    uint64_t readSome(void* dst, uint64_t n);
    bool u32(uint32_t& v);
    bool u64(uint64_t& v);
    int64_t available() const;
    bool skip(uint64_t n);
    bool violation();

    bool recU32(uint32_t& v);
    bool recBytes(void* dst, uint64_t n);
    bool recText(Text& t, uint64_t n);
    bool recRest(Text& t);
    bool recData(std::vector<uint8_t>& out, uint64_t n);

    bool dispatch(vornMZB_handler& handler, uint32_t kind, uint64_t length);
    bool typedParameter(vornMZB_handler& handler, uint32_t size, uint32_t type);
    bool arrayParameter(vornMZB_handler& handler, uint32_t kind);
    bool textArray(vornMZB_handler& handler);
    bool block(vornMZB_handler& handler);
    bool includeFile(vornMZB_handler& handler);

    vornMZB_io& io_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t fill_ = 0;
    int64_t streamLeft_ = -1;  // past the buffer; -1 when the stream cannot tell
    uint64_t recordLeft_ = 0;
    bool short_ = false;
    bool failed_ = false;
    int depth_ = 0;
    std::string fileName_;
    int headerSize_ = 0;
    uint8_t header_[128] = {};
    std::unique_ptr<Text> texts_[3];
    std::vector<uint8_t> data_;
};
