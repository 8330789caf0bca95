/*
 * Turns scene API calls into line-based text and turns such text back into the same kind of calls.
 * SceneTextWriter writes statements indented by block depth and uses format_value for typed
 * values; Reader splits the text into lines and tokens, keeps a stack of open blocks and calls the
 * matching vornScene_api method. Both halves share the type name table, the quoting rules and the
 * hex form, so a change to one side needs the same change on the other. Shader ids in the text are
 * local to it: Reader maps them to the receiver's ids, so a shader has to be defined before lines
 * that refer to it.
 */
#include "scene_text.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "atomic_write.h"
#include "scene_blocks.h"
#include "vorn/messages.h"
#include "vorn/shader.h"

namespace vorn::core {
namespace {

// Null becomes an empty string, so quote and text need no null check; after a round trip the two
// look the same.
const char* safe(const char* s) {
    return s ? s : "";
}

// Keeps a string on one line, since Reader splits the text at line ends before it looks at quotes.
// tokenize undoes these escapes.
std::string quote(const char* s) {
    std::string r = "\"";
    for (const char* p = safe(s); *p; ++p) {
        // Unsigned, so bytes from 0x80 up pass through unchanged and UTF-8 text stays readable; as
        // negative signed chars they would fall under the control character test below.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '"':
                r += "\\\"";
                break;
            case '\\':
                r += "\\\\";
                break;
            case '\n':
                r += "\\n";
                break;
            case '\r':
                r += "\\r";
                break;
            case '\t':
                r += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Two hex digits exactly, which is what tokenize consumes after \x: byte 1
                    // becomes \x01, and a digit that follows it in the string stays a separate
                    // character.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    r += buf;
                } else {
                    r += static_cast<char>(c);
                }
        }
    }
    return r + "\"";
}

// Shortest text that reads back to the same value.
std::string num(double v) {
    // The shortest form of a double takes at most 24 characters, so to_chars has room enough. It
    // ignores the locale, so the decimal point is a dot.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The float overload matters: 0.1f prints as 0.1 here, whereas widening it to double first would
// print 0.10000000149011612.
std::string numf(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Two digits a byte, high half first: bytes 10 and 255 give 0aff. No bytes gives "-", because an
// empty result would leave no token on the line and Reader counts the tokens of blob and
// binary_chunk.
std::string hex(const void* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string r;
    r.reserve(size * 2);
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        r += digits[b[i] >> 4];
        r += digits[b[i] & 15];
    }
    return r.empty() ? "-" : r;
}

struct TypeName {
    int type;
    const char* name;
};
// Searched in both directions, by type_name and type_code, so codes and names both have to stay
// unique. A new plain type needs a row here and a case in both format_plain and read_plain.
constexpr TypeName kTypeNames[] = {
    {VORN_TYPE_COLOR, "color"},
    {VORN_TYPE_COLOR_ALPHA, "color_alpha"},
    {VORN_TYPE_FLOAT, "float"},
    {VORN_TYPE_DOUBLE, "double"},
    {VORN_TYPE_VECTOR, "vector"},
    {VORN_TYPE_INT, "int"},
    {VORN_TYPE_BOOL, "bool"},
    {VORN_TYPE_MATRIX, "matrix"},
    {VORN_TYPE_STRING, "string"},
    {VORN_TYPE_SHADER, "shader"},
    {VORN_TYPE_FLOAT2, "float2"},
    {VORN_TYPE_FLOAT4, "float4"},
    {VORN_TYPE_INT4, "int4"},
    {VORN_TYPE_SHADER_ID, "shader_id"},
    {VORN_TYPE_SHADER_REF, "shader_ref"},
};

// A type sharing bits with shader_ref, arrays aside, gets that name without an exact table match.
// For arrays format_value asks for the name of the element type instead. Null means the type has
// no text form.
const char* type_name(int type) {
    if ((type & VORN_TYPE_SHADER_REF) && !(type & VORN_TYPE_ARRAY)) return "shader_ref";
    for (const auto& t : kTypeNames)
        if (t.type == type) return t.name;
    return nullptr;
}

// Returns 0 for an unknown name. Reader::value treats 0 as failure, so no type in the table may
// have code 0.
int type_code(const std::string& name) {
    for (const auto& t : kTypeNames)
        if (name == t.name) return t.type;
    return 0;
}

// Values of one element (or a single value) of the type at p.
bool format_plain(std::string& out, int type, const void* p) {
    // Three views of the same address; the type decides which one is read, so p has to point at
    // storage of that type. A space goes before each number, so the caller writes the name or
    // count without a trailing one.
    const auto* f = static_cast<const float*>(p);
    const auto* d = static_cast<const double*>(p);
    const auto* i = static_cast<const int32_t*>(p);
    auto floats = [&](int n) {
        for (int k = 0; k < n; ++k) out += " " + numf(f[k]);
    };
    switch (type) {
        case VORN_TYPE_COLOR:
            floats(3);
            return true;
        case VORN_TYPE_COLOR_ALPHA:
            floats(4);
            return true;
        case VORN_TYPE_FLOAT:
            floats(1);
            return true;
        case VORN_TYPE_DOUBLE:
            out += " " + num(d[0]);
            return true;
        case VORN_TYPE_FLOAT2:
            floats(2);
            return true;
        case VORN_TYPE_FLOAT4:
            floats(4);
            return true;
        case VORN_TYPE_VECTOR:
            for (int k = 0; k < 3; ++k) out += " " + num(d[k]);
            return true;
        case VORN_TYPE_MATRIX:
            for (int k = 0; k < 16; ++k) out += " " + num(d[k]);
            return true;
        // All three are stored as 32-bit integers, so a bool prints as its number; read_plain puts
        // four bytes back for them.
        case VORN_TYPE_INT:
        case VORN_TYPE_BOOL:
        case VORN_TYPE_SHADER_ID:
            out += " " + std::to_string(i[0]);
            return true;
        case VORN_TYPE_INT4:
            for (int k = 0; k < 4; ++k) out += " " + std::to_string(i[k]);
            return true;
        case VORN_TYPE_STRING:
            // A string value is the address of a char pointer, not the characters themselves;
            // Reader::value hands strings over in the same form.
            out += " " + quote(*static_cast<const char* const*>(p));
            return true;
        default:
            return false;
    }
}

// The value may be the shader itself or the address of a shader pointer, so vorn_is_shader is
// asked first and the pointer is followed when it says no. A null pointer gives 0, which Reader
// reads back as no shader.
int shader_reference_id(const void* value) {
    if (vorn_is_shader(value)) return vorn_shader_id(static_cast<const vornShader*>(value));
    const vornShader* s = *static_cast<vornShader* const*>(value);
    return s ? vorn_shader_id(s) : 0;
}

}  // namespace

// Appends type name and values to out, such as "color 1 0.5 0". On false out may already hold part
// of the text, which is why parameter and array_element format into a local string and drop it on
// failure.
bool format_value(std::string& out, int type, const void* value) {
    if (!value) return false;
    if (type & VORN_TYPE_ARRAY) {
        const int element = vorn_type_element(type);
        const char* name = type_name(element);
        const int size = vorn_element_size(element);
        const auto* packed = static_cast<const vornPacked_array*>(value);
        // An empty array may have null data, a non-empty one may not. The element size has to be
        // positive because it is the step of the loop below.
        if (!name || size <= 0 || packed->count < 0 || (packed->count && !packed->data)) return false;
        out += std::string("packed ") + name + " " + std::to_string(packed->count);
        const auto* b = static_cast<const unsigned char*>(packed->data);
        // Two float2 elements holding 1, 2 and 3, 4 give "packed float2 2 1 2 3 4": name, count,
        // then the numbers with no mark between elements. The reader groups them again by the
        // element type.
        for (int64_t k = 0; k < packed->count; ++k)
            if (!format_plain(out, element, b + k * size)) return false;
        return true;
    }
    // A shader id is a plain integer, so it skips this branch and goes through format_plain; the
    // other shader types are written as the id of the shader they point at.
    if (vorn_type_is_shader(type) && type != VORN_TYPE_SHADER_ID) {
        out += std::string(type_name(type) ? type_name(type) : "shader_ref") + " " +
               std::to_string(shader_reference_id(value));
        return true;
    }
    const char* name = type_name(type);
    if (!name) return false;
    out += name;
    return format_plain(out, type, value);
}

// ---- writer -------------------------------------------------------------------------------

std::string SceneTextWriter::contents() const {
    // While deferring, the held-back statements sit in deferred_, so both parts make up the text
    // so far.
    return deferring_ ? out_ + deferred_ : out_;
}

// The first statement after a header ends the deferring and moves the held-back text behind the
// header lines. A shader defined first, then a "//---" line, then a group come out as header,
// shader, group.
void SceneTextWriter::statement(const std::string& s) {
    if (deferring_ && header_seen_) {
        // The header text may have arrived without a line end, and the first held-back line must
        // not be glued to it.
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
        out_ += deferred_;
        deferred_.clear();
        deferring_ = false;
    }
    std::string& t = target();
    // A text line without a line end must not swallow the statement after it.
    if (!t.empty() && t.back() != '\n') t += '\n';
    // Two spaces a level, for human readers: tokenize skips leading blanks, so the indent carries
    // no meaning.
    t.append(static_cast<size_t>(2 * depth_), ' ');
    t += s;
    t += '\n';
}

// The depth drops before the line is written, so the brace lines up with the statement that opened
// the block. The test keeps the indent from going negative.
void SceneTextWriter::close() {
    if (depth_ > 0) --depth_;
    statement("}");
}

// Passes free text through as it comes, adding no line end. A line starting with "//---" is
// treated as a header while deferring; after that it is appended in place like other text.
void SceneTextWriter::text(const char* line) {
    const std::string l = safe(line);
    const bool header = l.rfind("//---", 0) == 0;
    if (deferring_) {
        if (header) {
            // Header lines open the file even when shaders were defined before them.
            out_ += l;
            header_seen_ = true;
            return;
        }
        // Other text after the headers ends the deferring just as a statement does, so a comment
        // placed below the header block lands behind the held-back statements.
        if (header_seen_) {
            if (!out_.empty() && out_.back() != '\n') out_ += '\n';
            out_ += deferred_;
            deferred_.clear();
            deferring_ = false;
        }
    }
    target() += l;
}

// The held-back text is moved after the closing statement is written, which covers scenes that had
// no header line. on_end_ runs last because its handler may read contents(), as FileSceneWriter
// does, and needs the finished text.
void SceneTextWriter::end_scene() {
    statement("end_scene");
    if (deferring_) {
        out_ += deferred_;
        deferred_.clear();
        deferring_ = false;
    }
    if (on_end_) on_end_();
}

void SceneTextWriter::group_begin(const char* name, bool visible) {
    open("group " + quote(name) + (visible ? " 1" : " 0"));
}
void SceneTextWriter::object_begin(const char* name, bool visible) {
    open("object " + quote(name) + (visible ? " 1" : " 0"));
}
void SceneTextWriter::geometry_begin(const char* type) {
    open("geometry " + quote(type));
}
void SceneTextWriter::module_begin(const char* file) {
    open("module " + quote(file));
}
bool SceneTextWriter::animation_begin(const char* type, const char* name) {
    open("animation " + quote(type) + " " + quote(name));
    return true;
}
void SceneTextWriter::camera_begin(const char* name) {
    open("camera " + quote(name));
}
bool SceneTextWriter::output_begin(const char* name, const char* driver, const char* channels) {
    open("output " + quote(name) + " " + quote(driver) + " " + quote(channels));
    return true;
}
void SceneTextWriter::accel_begin(const char* type) {
    open("accel " + quote(type));
}
void SceneTextWriter::matrix_begin(const char* name) {
    open("matrix " + quote(name));
}
void SceneTextWriter::rotate(double x, double y, double z) {
    statement("rotate " + num(x) + " " + num(y) + " " + num(z));
}
void SceneTextWriter::translate(double x, double y, double z) {
    statement("translate " + num(x) + " " + num(y) + " " + num(z));
}
// Writes the 16 elements in storage order; Reader wants the keyword plus exactly 16 numbers and
// fills them in the same order.
void SceneTextWriter::transform(const vornMatrix& m) {
    std::string s = "transform";
    for (double e : m.e) s += " " + num(e);
    statement(s);
}
void SceneTextWriter::material_begin(const char* name, bool flag) {
    open("material " + quote(name) + (flag ? " 1" : " 0"));
}
void SceneTextWriter::material_use(const char* name) {
    statement("material_use " + quote(name));
}
void SceneTextWriter::material_use_id(int id, const char* material) {
    statement("material_use_id " + std::to_string(id) + " " + quote(material));
}
void SceneTextWriter::material_shader(int kind, vornShader* shader) {
    statement("material_shader " + std::to_string(kind) + " " +
              std::to_string(shader ? vorn_shader_id(shader) : 0));
}
void SceneTextWriter::material_shader_id(int kind, int id) {
    statement("material_shader_id " + std::to_string(kind) + " " + std::to_string(id));
}
// The counter steps down before use, so shaders begun this way get different ids in the text.
// Reader takes a negative id as the sign to call shader_begin instead of shader_define. The int
// argument is not written.
bool SceneTextWriter::shader_begin(int, const char* type) {
    open("shader " + quote(type) + " " + std::to_string(--anonymous_));
    return true;
}
bool SceneTextWriter::shader_define(const char* type, int id) {
    open("shader " + quote(type) + " " + std::to_string(id));
    return true;
}
// A value without a text form becomes a comment line, so the file still parses: Reader passes it
// to text() and the parameter is absent from the scene. quote also keeps a line end in the name
// from breaking out of that comment.
void SceneTextWriter::parameter(const char* name, int type, const void* value) {
    std::string v;
    if (!format_value(v, type, value)) {
        statement("// parameter " + quote(name) + " of type " + std::to_string(type) + " cannot be written");
        return;
    }
    statement("parameter " + quote(name) + " " + v);
}
void SceneTextWriter::array_begin(const char* name) {
    open("array " + quote(name));
}
void SceneTextWriter::array_element(int type, const void* value) {
    std::string v;
    if (!format_value(v, type, value)) {
        statement("// element of type " + std::to_string(type) + " cannot be written");
        return;
    }
    statement("element " + v);
}
void SceneTextWriter::attribute(const char* key, const char* value) {
    statement("attribute " + quote(key) + " " + quote(value));
}
// Null bytes count as length 0, whatever length says, and come out as "-".
void SceneTextWriter::blob(const void* bytes, size_t length) {
    statement("blob " + hex(bytes, bytes ? length : 0));
}
void SceneTextWriter::id(int value) {
    statement("id " + std::to_string(value));
}
void SceneTextWriter::flags(unsigned bits) {
    statement("flags " + std::to_string(bits));
}
// The hex goes on the opening line itself, so the block that follows is free for nested
// statements.
void SceneTextWriter::binary_chunk_begin(int type, const void* data, size_t size) {
    open("binary_chunk " + std::to_string(type) + " " + hex(data, data ? size : 0));
}
void SceneTextWriter::section_begin(int code) {
    open("section " + std::to_string(code));
}
void SceneTextWriter::geometry_file_reference(const char* path) {
    statement("geometry_file " + quote(path));
}
void SceneTextWriter::writer_options(unsigned bits) {
    statement("writer_options " + std::to_string(bits));
}
void SceneTextWriter::compatibility_level(int level) {
    statement("compatibility " + std::to_string(level));
}
void SceneTextWriter::progress_note(const char* text, float fraction) {
    statement("progress " + quote(text) + " " + numf(fraction));
}
void SceneTextWriter::mode_set(int mode) {
    statement("mode " + std::to_string(mode));
}

// ---- reader -------------------------------------------------------------------------------

namespace {

// The quoted flag separates the string "5" from the number 5, and a quoted brace from one that
// opens a block; the text alone has lost that difference.
struct Token {
    bool quoted = false;
    std::string text;
};

// Splits one line at blanks and undoes the escapes of quote. An empty pair of quotes still yields
// a token, so an empty name keeps its position among the operands.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Carriage returns count as blanks, so text with Windows line ends parses the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                // A backslash as the last character leaves the string open, so this ends in the
                // unterminated string error below.
                if (i >= line.size()) break;
                d = line[i++];
                switch (d) {
                    case 'n':
                        t.text += '\n';
                        break;
                    case 'r':
                        t.text += '\r';
                        break;
                    case 't':
                        t.text += '\t';
                        break;
                    case 'x': {
                        if (i + 2 > line.size()) {
                            error = "bad escape";
                            return false;
                        }
                        // Exactly two characters are taken, so \x41B reads as the letter A
                        // followed by B.
                        t.text += static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
                        i += 2;
                        break;
                    }
                    // Covers the escaped quote and backslash; for an unknown escape the character
                    // after the backslash is kept.
                    default:
                        t.text += d;
                }
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
        } else {
            // A bare token runs to the next blank, so a quote in its middle is an ordinary
            // character, and an opening brace needs a blank before it to become a token of its
            // own.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return true;
}

// The whole token has to be a decimal integer: 12x fails at the x. strtoll reports overflow
// through errno and does not reset it on success, so it is cleared first.
bool to_long(const Token& t, long long& v) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(t.text.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}

// strtod also accepts the inf and nan that to_chars writes, so such values read back too.
bool to_double(const Token& t, double& v) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    v = std::strtod(t.text.c_str(), &end);
    return end && *end == 0;
}

// Reverse of hex: "-" gives no bytes, 0aff gives 10 and 255, and an odd number of digits fails.
bool from_hex(const std::string& s, std::vector<unsigned char>& out) {
    out.clear();
    if (s == "-") return true;
    if (s.size() % 2) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        char* end = nullptr;
        const std::string byte = s.substr(i, 2);
        const long v = std::strtol(byte.c_str(), &end, 16);
        if (!end || *end) return false;
        out.push_back(static_cast<unsigned char>(v));
    }
    return true;
}

// Reads one value of a plain type from tokens[at...] into bytes (strings into text).
bool read_plain(const std::vector<Token>& tk, size_t& at, int type, std::vector<unsigned char>& bytes,
                std::vector<std::string>& strings) {
    // The position at moves past the tokens used, so a packed array can call this once per
    // element. Numbers are added to bytes back to back in their memory layout. On failure part of
    // the value may have been added, and the caller gives up.
    auto need = [&](size_t n) { return at + n <= tk.size(); };
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    int floats = 0, doubles = 0, ints = 0;
    switch (type) {
        case VORN_TYPE_COLOR:
            floats = 3;
            break;
        case VORN_TYPE_COLOR_ALPHA:
            floats = 4;
            break;
        case VORN_TYPE_FLOAT:
            floats = 1;
            break;
        case VORN_TYPE_FLOAT2:
            floats = 2;
            break;
        case VORN_TYPE_FLOAT4:
            floats = 4;
            break;
        case VORN_TYPE_DOUBLE:
            doubles = 1;
            break;
        case VORN_TYPE_VECTOR:
            doubles = 3;
            break;
        case VORN_TYPE_MATRIX:
            doubles = 16;
            break;
        case VORN_TYPE_INT:
        case VORN_TYPE_BOOL:
        case VORN_TYPE_SHADER_ID:
            ints = 1;
            break;
        case VORN_TYPE_INT4:
            ints = 4;
            break;
        case VORN_TYPE_STRING:
            if (!need(1) || !tk[at].quoted) return false;
            strings.push_back(tk[at++].text);
            return true;
        default:
            return false;
    }
    // At most one of the three counts is non-zero, so the sum is the number of tokens needed;
    // checking it here lets the loops below index without a test.
    if (!need(static_cast<size_t>(floats + doubles + ints))) return false;
    for (int k = 0; k < floats; ++k) {
        const Token& t = tk[at++];
        char* end = nullptr;
        // Parsed straight to float, since going through double could round twice.
        const float f = t.quoted ? 0.0f : std::strtof(t.text.c_str(), &end);
        if (t.quoted || t.text.empty() || !end || *end) return false;
        put(&f, 4);
    }
    for (int k = 0; k < doubles; ++k) {
        double v;
        if (!to_double(tk[at++], v)) return false;
        put(&v, 8);
    }
    for (int k = 0; k < ints; ++k) {
        long long v;
        if (!to_long(tk[at++], v)) return false;
        const auto i = static_cast<int32_t>(v);
        put(&i, 4);
    }
    return true;
}

using Block = SceneBlock;

// Holds the state that must last from line to line: open blocks, the depth inside a skipped block
// and the shader ids seen. Calls go out as lines are read, so nothing is collected first.
class Reader {
public:
    Reader(vornScene_api& api, const char* source) : api_(api), source_(source ? source : "") {}
    bool run(const std::string& text, std::string& error, bool& unknown_node);

private:
    bool line(const std::vector<Token>& tk, std::string& error, bool& unknown_node);
    bool value(const std::vector<Token>& tk, size_t at, const char* name, bool element, std::string& error);
    // An id the text has not defined is passed on unchanged, whereas map_shader gives null for it,
    // having no pointer to offer.
    int map_id(long long id) const {
        auto it = ids_.find(id);
        return it == ids_.end() ? static_cast<int>(id) : it->second.first;
    }
    vornShader* map_shader(long long id) const {
        auto it = ids_.find(id);
        return it == ids_.end() ? nullptr : it->second.second;
    }

    // "<source>: line <n>: " (without the source when there is none), as the caller prefixes the
    // errors, for the warnings of the line being read.
    std::string where() const {
        const std::string line = "line " + std::to_string(number_) + ": ";
        return source_.empty() ? line : source_ + ": " + line;
    }

    vornScene_api& api_;
    std::string source_;
    int number_ = 0;      // the line being read, from 1
    int skip_depth_ = 0;  // inside the block of an unknown statement
    // Innermost open block last. A closing brace carries no name, so this is what tells which end
    // call to make.
    std::vector<Block> stack_;
    // From the id in the text to the receiver's id and shader. A later shader with the same id
    // replaces the entry, so references go to the latest one.
    std::map<long long, std::pair<int, vornShader*>> ids_;
};

bool Reader::run(const std::string& text, std::string& error, bool& unknown_node) {
    size_t pos = 0;
    number_ = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a line end. As pos then moves one past the line end, "a\n" counts
        // as one line with no empty line after it.
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(pos, end - pos);
        pos = end + 1;
        ++number_;
        size_t first = l.find_first_not_of(" \t\r");
        // Inside a skipped block nothing reaches the api and stack_ stays as it was; lines are
        // looked at just to find the matching brace. An unknown opener, a nested opener and two
        // closing braces take the depth through 1, 2, 1, 0.
        if (skip_depth_ > 0) {
            // Comments are passed over before the brace test, since one that ends in a brace would
            // be counted as a block.
            if (first == std::string::npos || l.compare(first, 2, "//") == 0) continue;
            const size_t last = l.find_last_not_of(" \t\r");
            if (l.compare(first, last - first + 1, "}") == 0)
                --skip_depth_;
            else if (l[last] == '{')
                ++skip_depth_;
            continue;
        }
        if (first == std::string::npos) {
            // Blank lines and comments go to the api as text, with the line end that the split
            // removed, so SceneTextWriter can reproduce them.
            api_.text("\n");
            continue;
        }
        if (l.compare(first, 2, "//") == 0) {
            api_.text((l + "\n").c_str());
            continue;
        }
        std::vector<Token> tk;
        std::string why;
        // Blank lines were handled above, so line can rely on tk having a first and a last token.
        if (!tokenize(l, tk, why) || !line(tk, why, unknown_node)) {
            error = "line " + std::to_string(number_) + ": " + why;
            return false;
        }
    }
    if (!stack_.empty() || skip_depth_ > 0) {
        error = "the text ends inside a block";
        return false;
    }
    return true;
}

// Reads the value starting at token at and passes it on. The buffers behind the pointers are
// locals, so they last just as long as the api call.
bool Reader::value(const std::vector<Token>& tk, size_t at, const char* name, bool element,
                   std::string& error) {
    if (at >= tk.size()) {
        error = "value missing";
        return false;
    }
    const std::string kind = tk[at++].text;
    std::vector<unsigned char> bytes;
    std::vector<std::string> strings;
    if (kind == "packed") {
        if (at + 2 > tk.size()) {
            error = "packed array incomplete";
            return false;
        }
        const int etype = type_code(tk[at++].text);
        long long count = 0;
        // Bounds the loop before it runs: a count of 1000000 on a line of six tokens fails here. A
        // count of 0 passes and gives an empty array.
        if (!etype || !to_long(tk[at++], count) || count < 0 ||
            static_cast<unsigned long long>(count) > tk.size()) {  // every element needs tokens
            error = "bad packed array";
            return false;
        }
        for (long long k = 0; k < count; ++k)
            if (!read_plain(tk, at, etype, bytes, strings)) {
                error = "bad packed array element";
                return false;
            }
        // Built after all elements are read, since growth of strings can move short strings and
        // leave earlier c_str() pointers dangling.
        std::vector<const char*> ptrs;
        for (auto& s : strings) ptrs.push_back(s.c_str());
        vornPacked_array packed{etype == VORN_TYPE_STRING ? static_cast<const void*>(ptrs.data())
                                                          : static_cast<const void*>(bytes.data()),
                                count};
        api_.parameter(name, VORN_TYPE_ARRAY | etype, &packed);
        return true;
    }
    const int type = type_code(kind);
    if (!type) {
        error = "unknown value type \"" + kind + "\"";
        return false;
    }
    // Passed as the address of a shader pointer. Id 0 and ids not defined earlier in the text both
    // become null.
    if (type == VORN_TYPE_SHADER || type == VORN_TYPE_SHADER_REF) {
        long long id = 0;
        if (at >= tk.size() || !to_long(tk[at], id)) {
            error = "bad shader reference";
            return false;
        }
        vornShader* s = id ? map_shader(id) : nullptr;
        if (element)
            api_.array_element(type, &s);
        else
            api_.parameter(name, type, &s);
        return true;
    }
    if (!read_plain(tk, at, type, bytes, strings)) {
        error = "bad value of type " + kind;
        return false;
    }
    // The text's id is replaced by the receiver's: if the text says 5 and the api gave that shader
    // id 12, the api sees 12.
    if (type == VORN_TYPE_SHADER_ID) {
        int32_t id = map_id(*reinterpret_cast<const int32_t*>(bytes.data()));
        std::memcpy(bytes.data(), &id, 4);
    }
    const char* s = strings.empty() ? nullptr : strings[0].c_str();
    const void* v = type == VORN_TYPE_STRING ? static_cast<const void*>(&s) : bytes.data();
    if (element)
        api_.array_element(type, v);
    else
        api_.parameter(name, type, v);
    return true;
}

// Handles one statement. The tests check keyword and operands together, so a known keyword with
// wrong operands falls through to unknown_or_bad, which decides between an error and a skip.
bool Reader::line(const std::vector<Token>& tk, std::string& error, bool& unknown_node) {
    const std::string& k = tk[0].text;
    const bool opens = tk.back().text == "{" && !tk.back().quoted;
    const size_t n = opens ? tk.size() - 1 : tk.size();  // tokens without the brace
    // str takes quoted tokens, integer and real take bare ones, so a group whose name is a bare 5
    // is refused. An index past the end gives null or false, so missing operands fail the same way
    // as wrong ones.
    auto str = [&](size_t i) -> const char* { return i < n && tk[i].quoted ? tk[i].text.c_str() : nullptr; };
    auto integer = [&](size_t i, long long& v) { return i < n && to_long(tk[i], v); };
    auto real = [&](size_t i, double& v) { return i < n && to_double(tk[i], v); };
    auto bad = [&] {
        error = "bad statement \"" + k + "\"";
        return false;
    };
    // A statement of a newer writer: skip it (with its block) and go on, so the rest of the scene
    // still reads; the caller learns of it through unknown_node. A known statement that does not
    // parse is an error.
    auto unknown_or_bad = [&]() {
        // A keyword in this list makes a malformed line an error; one that is not listed is
        // skipped with a warning and the read goes on.
        static const char* known[] = {"group",
                                      "object",
                                      "geometry",
                                      "module",
                                      "options",
                                      "camera",
                                      "image",
                                      "output",
                                      "accel",
                                      "matrix",
                                      "material",
                                      "shader",
                                      "array",
                                      "section",
                                      "binary_chunk",
                                      "parameter",
                                      "element",
                                      "rotate",
                                      "translate",
                                      "transform",
                                      "material_use",
                                      "material_use_id",
                                      "material_shader",
                                      "material_shader_id",
                                      "attribute",
                                      "blob",
                                      "id",
                                      "flags",
                                      "geometry_file",
                                      "writer_options",
                                      "compatibility",
                                      "progress",
                                      "mode"};
        for (const char* s : known)
            if (k == s) return bad();
        unknown_node = true;
        vorn_warning("%sUnknown Node type \"%s\" (skipped)\n", where().c_str(), k.c_str());
        // The opener counts as the first level, and run drops lines until the depth is back to 0.
        // Without a brace there is just this one line to skip.
        if (opens) skip_depth_ = 1;
        return true;
    };
    // Stands last in the conditions below because it changes the stack: the block is recorded once
    // the other tests have passed. A missing brace refuses the statement.
    auto push = [&](Block b) {
        if (!opens) return bad();
        stack_.push_back(b);
        return true;
    };
    long long a = 0, b = 0;
    double x = 0, y = 0, z = 0;

    // A closing brace has to stand alone on its line, and a quoted one does not count.
    if (k == "}" && tk.size() == 1 && !tk[0].quoted) {
        if (stack_.empty()) {
            error = "\"}\" without a block";
            return false;
        }
        const Block top = stack_.back();
        stack_.pop_back();
        switch (top) {
            case Block::Group:
                api_.group_end();
                break;
            case Block::Object:
                api_.object_end();
                break;
            case Block::Geometry:
                api_.geometry_end();
                break;
            case Block::Module:
                api_.module_end();
                break;
            case Block::Options:
                api_.options_end();
                break;
            case Block::Camera:
                api_.camera_end();
                break;
            case Block::Image:
                api_.image_end();
                break;
            case Block::Output:
                api_.output_end();
                break;
            case Block::Accel:
                api_.accel_end();
                break;
            case Block::Matrix:
                api_.matrix_end();
                break;
            case Block::Material:
                api_.material_end();
                break;
            case Block::Shader:
                api_.shader_end();
                break;
            case Block::Array:
                api_.array_end();
                break;
            case Block::Chunk:
                api_.binary_chunk_end();
                break;
            case Block::Section:
                api_.section_end();
                break;
            case Block::Animation:
                api_.animation_end();
                break;
        }
        return true;
    }
    if (k == "end_scene") {
        api_.end_scene();
        return true;
    }
    if (k == "group" && str(1) && integer(2, a) && push(Block::Group)) {
        api_.group_begin(str(1), a != 0);
        return true;
    }
    if (k == "object" && str(1) && integer(2, a) && push(Block::Object)) {
        api_.object_begin(str(1), a != 0);
        return true;
    }
    if (k == "geometry" && str(1) && push(Block::Geometry)) {
        api_.geometry_begin(str(1));
        return true;
    }
    if (k == "module" && str(1) && push(Block::Module)) {
        api_.module_begin(str(1));
        return true;
    }
    if (k == "options" && push(Block::Options)) {
        api_.options_begin();
        return true;
    }
    if (k == "camera" && str(1) && push(Block::Camera)) {
        api_.camera_begin(str(1));
        return true;
    }
    if (k == "image" && push(Block::Image)) {
        api_.image_begin();
        return true;
    }
    if (k == "output" && str(1) && str(2) && str(3) && push(Block::Output)) {
        api_.output_begin(str(1), str(2), str(3));
        return true;
    }
    if (k == "accel" && str(1) && push(Block::Accel)) {
        api_.accel_begin(str(1));
        return true;
    }
    if (k == "matrix" && str(1) && push(Block::Matrix)) {
        api_.matrix_begin(str(1));
        return true;
    }
    if (k == "material" && str(1) && integer(2, a) && push(Block::Material)) {
        api_.material_begin(str(1), a != 0);
        return true;
    }
    if (k == "shader" && str(1) && integer(2, a) && push(Block::Shader)) {
        // Negative ids are the core's own names for shaders begun without an id.
        if (a < 0)
            api_.shader_begin(0, str(1));
        else
            api_.shader_define(str(1), static_cast<int>(a));
        // Asked right after the begin call, while the new shader is the current one. With no
        // current shader the text's own id is kept and the pointer is null.
        vornShader* s = api_.shader_current();
        ids_[a] = {s ? vorn_shader_id(s) : static_cast<int>(a), s};
        return true;
    }
    if (k == "animation" && str(1) && str(2) && push(Block::Animation)) {
        api_.animation_begin(str(1), str(2));
        return true;
    }
    if (k == "array" && str(1) && push(Block::Array)) {
        api_.array_begin(str(1));
        return true;
    }
    if (k == "section" && integer(1, a) && push(Block::Section)) {
        api_.section_begin(static_cast<int>(a));
        return true;
    }
    if (k == "binary_chunk" && integer(1, a) && n == 3 && push(Block::Chunk)) {
        std::vector<unsigned char> data;
        // A failure here ends the whole read, so the block just pushed needs no undoing.
        if (!from_hex(tk[2].text, data)) return bad();
        api_.binary_chunk_begin(static_cast<int>(a), data.data(), data.size());
        return true;
    }
    // The statements from here on take no block, so a line with an opening brace is either unknown
    // or malformed.
    if (opens) return unknown_or_bad();
    if (k == "parameter" && str(1)) return value(tk, 2, str(1), false, error);
    if (k == "element") return value(tk, 1, nullptr, true, error);
    if ((k == "rotate" || k == "translate") && n == 4 && real(1, x) && real(2, y) && real(3, z)) {
        if (k == "rotate")
            api_.rotate(x, y, z);
        else
            api_.translate(x, y, z);
        return true;
    }
    if (k == "transform" && n == 17) {
        vornMatrix m;
        for (int i = 0; i < 16; ++i)
            if (!real(static_cast<size_t>(i + 1), m.e[i])) return bad();
        api_.transform(m);
        return true;
    }
    if (k == "material_use" && str(1) && n == 2) {
        api_.material_use(str(1));
        return true;
    }
    if (k == "material_use_id" && integer(1, a) && str(2)) {
        api_.material_use_id(static_cast<int>(a), str(2));
        return true;
    }
    if (k == "material_shader" && integer(1, a) && integer(2, b)) {
        api_.material_shader(static_cast<int>(a), b ? map_shader(b) : nullptr);
        return true;
    }
    // Goes by id rather than pointer, so an id not defined in the text still gets through, where
    // material_shader would pass null.
    if (k == "material_shader_id" && integer(1, a) && integer(2, b)) {
        api_.material_shader_id(static_cast<int>(a), map_id(b));
        return true;
    }
    if (k == "attribute" && str(1) && str(2)) {
        api_.attribute(str(1), str(2));
        return true;
    }
    if (k == "blob" && n == 2) {
        std::vector<unsigned char> data;
        if (!from_hex(tk[1].text, data)) return bad();
        api_.blob(data.data(), data.size());
        return true;
    }
    if (k == "id" && integer(1, a)) {
        api_.id(static_cast<int>(a));
        return true;
    }
    // The writer prints an unsigned value, and long long holds it in full: 4294967295 does not fit
    // a 32-bit int but comes back intact.
    if (k == "flags" && integer(1, a)) {
        api_.flags(static_cast<unsigned>(a));
        return true;
    }
    if (k == "geometry_file" && str(1)) {
        api_.geometry_file_reference(str(1));
        return true;
    }
    if (k == "writer_options" && integer(1, a)) {
        api_.writer_options(static_cast<unsigned>(a));
        return true;
    }
    if (k == "compatibility" && integer(1, a)) {
        api_.compatibility_level(static_cast<int>(a));
        return true;
    }
    if (k == "progress" && str(1) && real(2, x)) {
        api_.progress_note(str(1), static_cast<float>(x));
        return true;
    }
    if (k == "mode" && integer(1, a)) {
        api_.mode_set(static_cast<int>(a));
        return true;
    }
    return unknown_or_bad();
}

}  // namespace

// Returns false at the first bad line, with its number in error; calls already made to the api are
// not undone. unknown_node is cleared here because Reader just sets it, so a true result with
// unknown_node set means that something was skipped.
bool read_scene_text(const std::string& text, vornScene_api& api, std::string& error, bool& unknown_node,
                     const char* source) {
    unknown_node = false;
    Reader reader(api, source);
    return reader.run(text, error, unknown_node);
}

// The steps stop at the first failure, so commit is not reached unless the content was appended.
bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error) {
    // The tree's one writer: a device or a pipe is written in place, a link only to a file.
    atomic_write::file file;
    if (file.create(path) && file.append(bytes) && file.commit()) return true;
    error = file.reason();
    return false;
}

}  // namespace vorn::core

// ---- file writers for callers -------------------------------------------------------------

namespace {
// Collects the text in memory and writes it in one go, since header lines can still move in front
// of earlier statements while deferring lasts. The FILE stays the caller's: it is flushed but not
// closed here.
class FileSceneWriter final : public vorn::core::SceneTextWriter {
public:
    explicit FileSceneWriter(FILE* file) : file_(file) {
        // end_scene runs this handler, so the write happens while error_get can still report its
        // outcome; the destructor covers scenes that were not ended.
        on_end([this] { flush(); });
    }
    ~FileSceneWriter() override { flush(); }
    // A null code pointer is allowed, as the result alone tells whether the write failed. Before
    // the flush it reports no error, since nothing has been written.
    bool error_get(int* code) override {
        if (code) *code = error_;
        return error_ != 0;
    }

private:
    void flush() {
        if (flushed_ || !file_) return;
        // Set before writing, so the destructor does not write a second copy after end_scene and a
        // failed write is not tried again.
        flushed_ = true;
        const std::string s = contents();
        // fwrite may just fill the stream's buffer, so fflush is needed to bring a full disk or a
        // closed pipe to light here.
        if (std::fwrite(s.data(), 1, s.size(), file_) != s.size() || std::fflush(file_) != 0) {
            // EIO is used when errno is 0, because an error_ of 0 would read as success.
            error_ = errno ? errno : EIO;
            vorn_error("Scene text could not be written\n");
        }
    }
    FILE* file_;
    int error_ = 0;
    bool flushed_ = false;
};
}  // namespace

// Gives null for a null file. The two unnamed arguments have no effect on the text.
vornScene_api* vorn_scene_api_file(FILE* file, bool, vornScene*) {
    return file ? new FileSceneWriter(file) : nullptr;
}
// Behaves exactly like vorn_scene_api_file, so a change to one has to be made in the other to keep
// them alike.
vornScene_api* vorn_scene_api_file2(FILE* file, bool, vornScene*) {
    return file ? new FileSceneWriter(file) : nullptr;
}
