/*
 * Keeps the process-wide table of serializers and implements the tag, count and header items from
 * which records are built. Lookups go through registry(), which also owns the default serializer
 * handed out for type numbers without an entry. Read errors are carried in the stream's failbit,
 * so a caller can read several items and test once with checkStream. The table has no lock, so
 * registration has to be over before other threads look types up.
 */
#include "serialize.h"

#include <QtGlobal>
#include <atomic>

#include "binary_stream.h"

namespace serialize {

namespace {

struct Registry {
    std::map<std::uint32_t, std::unique_ptr<Serializer>> serializers;
    DefaultSerializer fallback;
};

Registry& registry() {
    // Built on the first call, so code that runs during static initialisation finds it ready
    // whatever the order of the source files.
    static Registry instance;
    return instance;
}

}  // namespace

std::uint32_t nextTypeId() {
    static std::atomic<std::uint32_t> counter{0};
    // The first number given is 1. The counter is atomic because typeId of different types may be
    // called first on different threads.
    return ++counter;
}

Serializer::~Serializer() = default;

void DefaultSerializer::write(std::ostream& s, const void* object, std::size_t size, Context&) const {
    s.write(static_cast<const char*>(object), static_cast<std::streamsize>(size));
}

bool DefaultSerializer::read(std::istream& s, void* object, std::size_t size, Context&) const {
    s.read(static_cast<char*>(object), static_cast<std::streamsize>(size));
    if (s.fail()) {
        qCritical("DefaultSerializer: Reading stream failed.");
        return false;
    }
    return true;
}

void registerSerializer(std::uint32_t type, std::unique_ptr<Serializer> serializer) {
    if (serializer)
        registry().serializers[type] = std::move(serializer);
    else
        registry().serializers.erase(type);
}

// The registry keeps ownership: the pointer dangles once the type is registered again or erased.
const Serializer* registeredSerializer(std::uint32_t type) {
    const auto& serializers = registry().serializers;
    const auto it = serializers.find(type);
    return it == serializers.end() ? nullptr : it->second.get();
}

const Serializer& serializerFor(std::uint32_t type) {
    const Serializer* serializer = registeredSerializer(type);
    return serializer ? *serializer : registry().fallback;
}

void writeTag(std::ostream& s, std::uint8_t tag) {
    write_value(s, tag);
}

std::uint8_t readTag(std::istream& s) {
    std::uint8_t tag = no_tag;
    if (!read_value(s, tag)) return no_tag;
    return tag;
}

void writeCount(std::ostream& s, std::uint64_t count) {
    write_value(s, count);
}

bool readCount(std::istream& s, std::uint64_t& count, std::size_t min_element_bytes) {
    count = 0;
    std::uint64_t n = 0;
    if (!read_value(s, n)) return false;
    const std::size_t per_element = min_element_bytes > 0 ? min_element_bytes : 1;
    // Dividing the bytes left avoids the overflow that n * per_element could run into. With 100
    // bytes left and 4 per element, 25 passes and 26 fails the stream, leaving count at 0.
    if (n > stream_bytes_left(s) / per_element) {
        s.setstate(std::ios::failbit);
        return false;
    }
    count = n;
    return true;
}

void writeHeader(std::ostream& s, std::uint8_t id, Context& context) {
    writeTag(s, single_tag);
    writeValue(s, id, context);
}

bool readHeader(std::istream& s, Context& context, const char* invalid_id_message,
                const char* failed_message) {
    const std::uint8_t tag = readTag(s);
    if (tag != single_tag) {
        // Not the start of a record: nothing after it can be trusted.
        qCritical("%s", s.fail() ? failed_message : invalid_id_message);
        s.setstate(std::ios::failbit);
        return false;
    }
    std::uint8_t id = 0xFF;
    if (!readValue(s, id, context)) {
        qCritical("%s", failed_message);
        return false;
    }
    // A wrong id leaves the stream's state as it is, so the caller has to look at the return
    // value.
    if (id != 0) {
        qCritical("%s", invalid_id_message);
        return false;
    }
    return true;
}

bool checkStream(std::istream& s, const char* failed_message) {
    if (s.fail()) {
        qCritical("%s", failed_message);
        return false;
    }
    return true;
}

bool detail::readBlock(std::istream& s, void* data, std::size_t size) {
    // An empty context is enough, as the default serializer ignores it.
    Context unused;
    return registry().fallback.read(s, data, size, unused);
}

void detail::reportMissingSerializer(std::ios& s) {
    qCritical("serialize: no serializer registered for a compound type");
    s.setstate(std::ios::failbit);
}

void writeFloatVector(std::ostream& s, const std::vector<float>& values, Context& context) {
    writeSequence(s, values, context);
}

void readFloatVector(std::istream& s, std::vector<float>& values, Context& context) {
    readSequence(s, values, context, sizeof(float));
}

}  // namespace serialize
