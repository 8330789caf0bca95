#pragma once
// Tagged binary serialisation of daylight-coefficient results.
//
// A process-wide registry maps a type number to the serializer of that type; types without one
// are written and read byte for byte by the default serializer. Compound records are written
// field by field, each single value behind a tag 0 and each sequence behind a tag 1 and a 64-bit
// count. Values that many records share (sky schemes, sun direction sets) are stored once per
// stream through single writers and readers kept by name in the stream's context.
//
// Readers never trust a count: a sequence whose elements cannot fit in what is left of the stream
// fails the stream before anything is allocated.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace serialize {

constexpr std::uint8_t single_tag = 0;
constexpr std::uint8_t sequence_tag = 1;
// What readTag gives when the stream had no byte left.
constexpr std::uint8_t no_tag = 0xFF;

// Type numbers key the registry only; they are never written to a stream.
std::uint32_t nextTypeId();

template <typename T>
std::uint32_t typeId() {
    static const std::uint32_t id = nextTypeId();
    return id;
}

struct Context;

class Serializer {
public:
    virtual ~Serializer();
    virtual void write(std::ostream& s, const void* object, std::size_t size, Context& context) const = 0;
    virtual bool read(std::istream& s, void* object, std::size_t size, Context& context) const = 0;
};

// Plain values as they lie in memory.
class DefaultSerializer final : public Serializer {
public:
    void write(std::ostream& s, const void* object, std::size_t size, Context& context) const override;
    bool read(std::istream& s, void* object, std::size_t size, Context& context) const override;
};

template <typename T>
class TypeSerializer : public Serializer {
public:
    using Serializer::read;
    using Serializer::write;

    void write(std::ostream& s, const void* object, std::size_t, Context& context) const final {
        write(s, *static_cast<const T*>(object), context);
    }
    bool read(std::istream& s, void* object, std::size_t, Context& context) const final {
        return read(s, *static_cast<T*>(object), context);
    }
    virtual void write(std::ostream& s, const T& value, Context& context) const = 0;
    virtual bool read(std::istream& s, T& value, Context& context) const = 0;

protected:
    std::uint8_t id_ = 0;  // written at the start of every record
};

// Registering a type number again replaces (and destroys) the earlier serializer; registering
// none returns the type to the default serializer.
void registerSerializer(std::uint32_t type, std::unique_ptr<Serializer> serializer);
// The registered serializer, or the default serializer.
const Serializer& serializerFor(std::uint32_t type);
// Null when the type has no serializer of its own.
const Serializer* registeredSerializer(std::uint32_t type);
// Fills the registry with the serializers of the zone records; called once at program start.
void registerSerializers();

// --- shared values ---

class SingleWriter {
public:
    virtual void write(std::ostream& s, const void* value) = 0;

protected:
    ~SingleWriter() = default;
};

class SingleReader {
public:
    virtual std::shared_ptr<void> read(std::istream& s) = 0;

protected:
    ~SingleReader() = default;
};

struct Context {
    std::map<std::string, std::shared_ptr<SingleWriter>> writers;
    std::map<std::string, std::shared_ptr<SingleReader>> readers;
};

// --- primitive items ---

void writeTag(std::ostream& s, std::uint8_t tag);
// The tag, or no_tag when the stream could not supply one.
std::uint8_t readTag(std::istream& s);
void writeCount(std::ostream& s, std::uint64_t count);
// Reads a count and fails the stream when count elements of at least min_element_bytes each
// cannot fit in the bytes left, so a damaged count never leads to an allocation.
bool readCount(std::istream& s, std::uint64_t& count, std::size_t min_element_bytes);

// Record header: tag 0, then the id byte.
void writeHeader(std::ostream& s, std::uint8_t id, Context& context);
// False when the header is not tag 0 followed by id 0, with the invalid-type-id message, or with
// the reading-failed message when the stream ended. A first byte other than tag 0 also fails the
// stream: it is not the start of a record.
bool readHeader(std::istream& s, Context& context, const char* invalid_id_message,
                const char* failed_message);
// Logs the message and returns false when the stream has failed; true otherwise.
bool checkStream(std::istream& s, const char* failed_message);

// --- values through the registry ---

namespace detail {
void reportMissingSerializer(std::ios& s);
// Reads size bytes as the default serializer reads them, with its message when the stream fails.
bool readBlock(std::istream& s, void* data, std::size_t size);
}  // namespace detail

template <typename T>
void writeValue(std::ostream& s, const T& value, Context& context) {
    if constexpr (!std::is_trivially_copyable_v<T>) {
        // Such a type must never go byte for byte: its memory holds pointers.
        if (!registeredSerializer(typeId<T>())) return detail::reportMissingSerializer(s);
    }
    serializerFor(typeId<T>()).write(s, &value, sizeof(T), context);
}

template <typename T>
bool readValue(std::istream& s, T& value, Context& context) {
    if constexpr (std::is_same_v<T, bool>) {
        // A stored byte other than 0 or 1 must not land in a bool as it is.
        std::uint8_t byte = 0;
        const bool ok = serializerFor(typeId<bool>()).read(s, &byte, 1, context);
        value = byte != 0;
        return ok;
    } else {
        if constexpr (!std::is_trivially_copyable_v<T>) {
            if (!registeredSerializer(typeId<T>())) {
                detail::reportMissingSerializer(s);
                return false;
            }
        }
        return serializerFor(typeId<T>()).read(s, &value, sizeof(T), context);
    }
}

// A single value: tag 0, then the value.
template <typename T>
void writeSingle(std::ostream& s, const T& value, Context& context) {
    writeTag(s, single_tag);
    writeValue(s, value, context);
}

// Reads the value only when the tag in front of it is 0; otherwise the value is left alone.
template <typename T>
void readSingle(std::istream& s, T& value, Context& context) {
    if (readTag(s) == single_tag) readValue(s, value, context);
}

// A sequence: tag 1, the count, the elements without tags.
template <typename T>
void writeSequence(std::ostream& s, const std::vector<T>& values, Context& context) {
    writeTag(s, sequence_tag);
    writeCount(s, values.size());
    if (values.empty()) return;
    const std::uint32_t type = typeId<T>();
    if constexpr (!std::is_trivially_copyable_v<T>) {
        if (!registeredSerializer(type)) return detail::reportMissingSerializer(s);
    }
    if constexpr (std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>) {
        // Values without a serializer of their own go byte for byte: the whole block at once is
        // the same bytes as one value after the other.
        if (!registeredSerializer(type)) {
            s.write(reinterpret_cast<const char*>(values.data()),
                    static_cast<std::streamsize>(values.size() * sizeof(T)));
            return;
        }
    }
    const Serializer& serializer = serializerFor(type);
    for (const T& value : values) serializer.write(s, &value, sizeof(T), context);
}

// Reads the sequence when the tag in front of it is 1; otherwise leaves the container empty.
// Elements are read in place; reading stops at the first element that leaves the stream failed.
template <typename T>
void readSequence(std::istream& s, std::vector<T>& values, Context& context, std::size_t min_element_bytes) {
    values.clear();
    if (readTag(s) != sequence_tag) return;
    std::uint64_t count = 0;
    if (!readCount(s, count, min_element_bytes) || count == 0) return;
    const std::uint32_t type = typeId<T>();
    if constexpr (!std::is_trivially_copyable_v<T>) {
        if (!registeredSerializer(type)) return detail::reportMissingSerializer(s);
    }
    values.resize(static_cast<std::size_t>(count));
    if constexpr (std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>) {
        if (!registeredSerializer(type)) {
            detail::readBlock(s, values.data(), values.size() * sizeof(T));
            return;
        }
    }
    const Serializer& serializer = serializerFor(type);
    for (T& value : values) {
        serializer.read(s, &value, sizeof(T), context);
        if (s.fail()) break;
    }
}

void writeFloatVector(std::ostream& s, const std::vector<float>& values, Context& context);
void readFloatVector(std::istream& s, std::vector<float>& values, Context& context);

// --- shared values by name ---

template <typename T>
class SingleTypeWriter final : public SingleWriter {
public:
    // Writes tag 0 and the value the first time only.
    void write(std::ostream& s, const void* value) override {
        if (written_) return;
        writeTag(s, single_tag);
        Context own;
        writeValue(s, *static_cast<const T*>(value), own);
        written_ = true;
    }
    void write(std::ostream& s, const T& value) { write(s, static_cast<const void*>(&value)); }

private:
    bool written_ = false;
};

template <typename T>
class SingleTypeReader final : public SingleReader {
public:
    std::shared_ptr<void> read(std::istream& s) override { return value(s); }

    // The first call reads the value (when its tag is 0); every call returns the same object.
    std::shared_ptr<T> value(std::istream& s) {
        if (value_) return value_;
        value_ = std::make_shared<T>();
        Context own;
        if (readTag(s) == single_tag) readValue(s, *value_, own);
        return value_;
    }

private:
    std::shared_ptr<T> value_;
};

// The writer or reader kept under the name, made on first use; empty when the name already
// holds one of another type.
template <typename T>
std::shared_ptr<SingleTypeWriter<T>> singleWriter(Context& context, const std::string& name) {
    std::shared_ptr<SingleWriter>& slot = context.writers[name];
    if (!slot) {
        auto writer = std::make_shared<SingleTypeWriter<T>>();
        slot = writer;
        return writer;
    }
    return std::dynamic_pointer_cast<SingleTypeWriter<T>>(slot);
}

template <typename T>
std::shared_ptr<SingleTypeReader<T>> singleReader(Context& context, const std::string& name) {
    std::shared_ptr<SingleReader>& slot = context.readers[name];
    if (!slot) {
        auto reader = std::make_shared<SingleTypeReader<T>>();
        slot = reader;
        return reader;
    }
    return std::dynamic_pointer_cast<SingleTypeReader<T>>(slot);
}

}  // namespace serialize
