#include "NMzbInfo.h"

#include <QFile>
#include <QIODevice>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NMzbIO.h"
#include "NMzbReader.h"

namespace {

constexpr size_t kFailed = static_cast<size_t>(-1);
constexpr int kMaxLines = 100;
constexpr int kPiece = 512;
constexpr char kSceneLine[] = "//---tarvell:mzl:";

struct HeaderVersion {
    const char* prefix;
    int version;
    int productVersion;
};
// Tested in this order, each as a prefix of the first line.
constexpr HeaderVersion kVersions[] = {
    {"//---tarvell:mzl:1", 1, 1},    {"//---tarvell:mzl:2", 2, 2},     {"//---tarvell:mzl:4", 4, 3},
    {"//---tarvell:mzl:5", 5, 4},    {"//---tarvell:mzl:6", 6, 4},     {"//---tarvell:mzl:7", 7, 5},
    {"//---tarvell:mzl:8", 8, 6},    {"//---tarvell:mzl:9", 9, 7},     {"//---tarvell:mzl:010", 10, 8},
    {"//---tarvell:mzl:011", 11, 9}, {"//---tarvell:mzl:012", 12, 10}, {"//---tarvell:mzl:020", 20, 11}};
constexpr int kBinaryProduct = 11;

size_t readFully(vornMZB_io& io, char* dst, size_t n) {
    size_t got = 0;
    while (got < n) {
        const size_t r = io.read(dst + got, n - got);
        if (r == 0 || r == kFailed || r > n - got) break;
        got += r;
    }
    return got;
}

bool startsWith(const char* text, size_t length, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

// Length of a piece without its line end.
size_t contentLength(const char* piece, size_t length) {
    if (length > 0 && piece[length - 1] == '\n') --length;
    if (length > 0 && piece[length - 1] == '\r') --length;
    return length;
}

bool endsLine(const char* piece, size_t length) {
    return length < size_t(kPiece - 1) || piece[length - 1] == '\n';
}

}  // namespace

// Collects the render-engine settings of the options module and the stored icon.
class NMzbInfoReader : public vornMZB_handler {
public:
    explicit NMzbInfoReader(NMzbInfo& info) : info_(info) {}

    bool beginModule(const char* name) override {
        inOptions_ = name && std::strcmp(name, "vornrtopt.so") == 0;
        return true;
    }
    void endModule() override { inOptions_ = false; }
    bool parameter(const char* name, uint32_t, const void* value) override {
        if (!inOptions_ || !name || !value) return true;
        int32_t v = 0;
        std::memcpy(&v, value, sizeof v);
        if (std::strcmp(name, "render_engine") == 0)
            info_.renderEngine_ = v;
        else if (std::strcmp(name, "offline_render_engine") == 0)
            info_.offlineRenderEngine_ = v;
        return true;
    }
    void blob(const uint8_t* data, uint64_t size) override {
        if (!data || size == 0) return;
        info_.iconFormat_ = static_cast<char>(data[0]);
        info_.iconData_ =
            QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
        info_.iconSize_ = size - 1;
    }
    uint32_t parameterType(const char*) override { return 32774; }

private:
    NMzbInfo& info_;
    bool inOptions_ = false;
};

NMzbInfo::NMzbInfo(const QString& path) : path_(path) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) return;
    StdioMzbIO io(file, true);
    read(io);
}

NMzbInfo::NMzbInfo(QIODevice& device) {
    QIODeviceMzbIO io(device);
    read(io);
}

QImage NMzbInfo::icon() const {
    if (!hasIcon()) return {};
    if (iconIsHex_) return QImage::fromData(QByteArray::fromHex(iconData_));
    QImage image;
    image.loadFromData(iconData_);
    return image;
}

void NMzbInfo::read(vornMZB_io& io) {
    char head[200];
    const size_t got = readFully(io, head, sizeof head);
    if (got < 16) return;
    if (io.seek(0, 0) != 0) return;
    if (!startsWith(head, got, kSceneLine)) return;
    const char* end = static_cast<const char*>(std::memchr(head, '\n', got));
    const size_t lineLength = end ? size_t(end - head) : got;
    version_ = productVersion_ = -1;
    for (const HeaderVersion& v : kVersions) {
        if (startsWith(head, lineLength, v.prefix)) {
            version_ = v.version;
            productVersion_ = v.productVersion;
            break;
        }
    }
    if (productVersion_ < 0) return;
    if (productVersion_ < kBinaryProduct)
        scanText(io);
    else
        readBinary(io);
}

void NMzbInfo::scanText(vornMZB_io& io) {
    char piece[kPiece];
    bool iconFound = false, engineFound = false, offlineFound = false;
    for (int lines = 0; lines < kMaxLines && !(iconFound && engineFound && offlineFound); ++lines) {
        if (!io.readLine(piece, kPiece)) break;
        size_t length = std::strlen(piece);
        bool ended = endsLine(piece, length);
        const size_t content = contentLength(piece, length);
        size_t blanks = 0;
        while (blanks < content && piece[blanks] == ' ') ++blanks;
        const char* text = piece + blanks;
        const size_t textLength = content - blanks;
        if (!iconFound && startsWith(text, textLength, "icon bX") && content >= 10) {
            // The icon text starts 9 bytes after the line start and runs to the line end.
            iconFormat_ = piece[8];
            QByteArray line(piece, static_cast<qsizetype>(length));
            while (!ended) {
                if (!io.readLine(piece, kPiece)) break;
                length = std::strlen(piece);
                line.append(piece, static_cast<qsizetype>(length));
                ended = endsLine(piece, length);
            }
            line.truncate(static_cast<qsizetype>(contentLength(line.constData(), size_t(line.size()))));
            iconData_ = line.mid(9);
            iconSize_ = static_cast<quint64>(iconData_.size());
            iconIsHex_ = true;
            iconFound = true;
            continue;
        }
        if (!engineFound && startsWith(text, textLength, "\"render_engine\"")) {
            renderEngine_ = std::atoi(text + 15);
            engineFound = true;
        } else if (!offlineFound && startsWith(text, textLength, "\"offline_render_engine\"")) {
            offlineRenderEngine_ = std::atoi(text + 23);
            offlineFound = true;
        }
        // The rest of a long line is passed over.
        while (!ended) {
            if (!io.readLine(piece, kPiece)) break;
            ended = endsLine(piece, std::strlen(piece));
        }
    }
}

void NMzbInfo::readBinary(vornMZB_io& io) {
    MzbReader reader(io, QFile::encodeName(path_).toStdString());
    if (!reader.readHeader()) return;
    NMzbInfoReader handler(*this);
    const uint64_t offset = reader.recordStreamOffset();
    if (offset > uint64_t(INT64_MAX)) return;
    if (offset != 0 && io.seek(int64_t(offset), 0) != 0) return;
    if (!reader.parse(handler, 2)) return;
    // The first pass read ahead: the icon pass starts at the record stream again.
    const int64_t start = offset != 0 ? int64_t(offset) : reader.headerSize();
    if (io.seek(start, 0) != 0) return;
    reader.parse(handler, 1);
    iconIsHex_ = false;
}
