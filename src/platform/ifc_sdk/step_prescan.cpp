/*
 * Scans STEP text and edits it in place ahead of the reader. Comments have to be blanked first,
 * since the indexer knows nothing of them; the indexer then records offsets, lines and references,
 * which the later passes use to blank rings and strays and to lift out segment lists. Each edit
 * overwrites characters one for one and keeps line breaks, so the offsets and line numbers in the
 * index stay true from pass to pass. The blanking passes leave the index as it was, so it goes on
 * listing the statements they removed.
 */
#include "step_prescan.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>
#include <utility>

#include "kit_text.h"

namespace ifc_sdk::detail {

namespace {

// Lines count from 1, and a line break at the offset itself still belongs to the line it ends.
int line_at(const std::string& content, std::size_t offset) {
    return 1 + static_cast<int>(std::count(
                   content.begin(),
                   content.begin() + static_cast<std::ptrdiff_t>(std::min(offset, content.size())), '\n'));
}

// The end of the string opening at s[i], by IFC++'s rule: \\, \' and \X0\ (2, 4) are escapes, ''
// is a quote inside the string but the whole of an empty one.
std::size_t end_of_step_string(const std::string& s, std::size_t i) {
    // The result is the offset just past the closing quote: 'it''s' opening at 0 gives 7, and ''
    // gives 2.
    const std::size_t n = s.size();
    const auto at = [&](std::size_t k) { return k < n ? s[k] : '\0'; };
    std::size_t p = i + 1;
    const std::size_t first = p;
    while (p < n) {
        if (s[p] == '\\') {
            // This test comes before the one for a backslash and a quote. In \X0\' the last
            // backslash closes the directive and the quote ends the string; taken singly, the two
            // would look like an escaped quote.
            if (at(p + 1) == 'X' && (at(p + 2) == '0' || at(p + 2) == '2' || at(p + 2) == '4') &&
                at(p + 3) == '\\') {
                p += 4;
                continue;
            }
            if (at(p + 1) == '\\' || at(p + 1) == '\'') {
                p += 2;
                continue;
            }
        }
        if (s[p] == '\'') {
            if (at(p + 1) == '\'' && p != first) {
                p += 2;
                continue;
            }
            return p + 1;
        }
        ++p;
    }
    // A string that never closes takes the rest of the text.
    return n;
}

}  // namespace

std::string header_schema(const std::string& content) {
    const std::size_t data = content.find("DATA;");
    const std::size_t at = content.find("FILE_SCHEMA");
    // The name counts only if it stands ahead of the DATA section.
    if (at == std::string::npos || (data != std::string::npos && at > data)) return {};
    const std::size_t open = content.find('\'', at);
    if (open == std::string::npos) return {};
    const std::size_t close = content.find('\'', open + 1);
    // The distance includes one quote, so names of up to 63 characters pass.
    if (close == std::string::npos || close - open > 64) return {};
    std::string name = upper(std::string_view(content).substr(open + 1, close - open - 1));
    // Only printable text goes into a message.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return name;
}

// Matches whole upper-case names, as header_schema returns them; a name outside the two lists
// gives an empty string.
std::string supported_schema(const std::string& name) {
    if (name == "IFC2X3" || name == "IFC2X3_TC1") return "IFC2X3";
    if (name == "IFC4" || name == "IFC4ADD1" || name == "IFC4ADD2" || name == "IFC4ADD2_TC1") return "IFC4";
    return {};
}

std::string step_text_problem(const std::string& content) {
    std::size_t begin = 0;
    while (begin < content.size() && std::isspace(static_cast<unsigned char>(content[begin]))) ++begin;
    // An empty or blank text fails here too, since nothing is left to compare.
    if (content.compare(begin, 13, "ISO-10303-21;") != 0)
        return "line " + std::to_string(line_at(content, begin)) +
               ": the file does not begin with ISO-10303-21;";
    if (content.find("DATA;") == std::string::npos) return "the file has no DATA section";
    std::size_t end = content.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(content[end - 1]))) --end;
    static constexpr std::string_view tail = "END-ISO-10303-21;";
    // The length test goes first, because end - tail.size() would wrap around on a shorter text.
    if (end - begin < tail.size() || content.compare(end - tail.size(), tail.size(), tail) != 0)
        return "line " + std::to_string(line_at(content, end)) +
               ": the file breaks off before its closing END-ISO-10303-21;";
    return {};
}

int blank_comments(std::string& s) {
    // Replaced rather than removed, which keeps every offset.
    std::replace(s.begin(), s.end(), '\0', ' ');
    std::size_t i = 0;
    while ((i = s.find("/*", i)) != std::string::npos) {
        // IFC++ closes the comment at the first "/" after the "*" that follows a "*": "/*/" is one.
        std::size_t close = i + 2;
        while (close < s.size() && !(s[close] == '/' && s[close - 1] == '*')) ++close;
        // The line returned is the one where the open comment begins, and the text from there on
        // is left as it is.
        if (close >= s.size()) return line_at(s, i);
        for (std::size_t c = i; c <= close; ++c)
            if (s[c] != '\n') s[c] = ' ';
        // Resuming past the closing slash keeps that slash from opening another comment.
        i = close + 1;
    }
    return 0;
}

// One pass over the section, a character at a time. For "#12=IFCLINE(#3,#4);" it stores statement
// 12 with its offsets, a count of 2 and the references 3 and 4. What lies between "DATA;" and the
// first "#" is skipped.
void index_step(const std::string& s, StepIndex& index) {
    std::size_t i = s.find("DATA;");
    if (i == std::string::npos) return;
    i = s.find('#', i + 5);
    if (i == std::string::npos) return;
    // Counted once here and then carried along; counting afresh for each statement would reread
    // the text from its start every time.
    int line = line_at(s, i);
    const std::size_t n = s.size();
    constexpr std::size_t none = std::string::npos;

    std::size_t begin = none;  // where the piece being gathered begins
    int begin_line = 0;
    // The piece so far, as the reader sees it: its number, whether "=" followed it, the
    // references in it, and the reference being read.
    enum class Head { digits, equals, body } head = Head::digits;
    long long id = 0;
    bool id_digits = false, id_fits = true, bad_head = false;
    std::uint32_t refs = 0;
    std::vector<int> refers_to;
    bool in_ref = false, ref_digits = false, far_ref = false, bare_ref = false;
    long long ref = 0;
    std::string first_word;  // up to 8 letters, to know "ENDSEC"
    // Closes the reference being read, if there is one. It runs at any body character that is not
    // a digit, at a string and at the ";", so a number at the very end still counts. The same
    // instance named twice counts twice.
    const auto end_ref = [&] {
        if (in_ref && ref_digits) {
            ++refs;
            if (ref <= std::numeric_limits<int>::max())
                refers_to.push_back(static_cast<int>(ref));
            else
                far_ref = true;
        }
        if (in_ref && !ref_digits) bare_ref = true;
        in_ref = false;
    };
    // The reference's own digits and value are not cleared here, as the "#" that opens the next
    // one does that.
    const auto reset = [&] {
        begin = none;
        head = Head::digits;
        id = 0;
        id_digits = false, id_fits = true, bad_head = false;
        refs = 0;
        refers_to.clear();
        in_ref = false;
        far_ref = false;
        bare_ref = false;
        first_word.clear();
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i;
            continue;
        }
        // With "\r\n" only the "\r" is skipped here, and the "\n" is counted by the next turn of
        // the loop.
        if (c == '!' && i + 1 < n && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
            if (s[i + 1] == '\n') ++line;
            i += 2;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == ';' && begin == none) {
            ++i;
            continue;
        }
        if (begin == none) {
            begin = i;
            begin_line = line;
        }
        // Strings are jumped as a whole, so a ";" or "#" inside one neither ends a statement nor
        // opens a reference. The line breaks within are added to the count.
        if (c == '\'') {
            end_ref();
            const std::size_t e = end_of_step_string(s, i);
            line += static_cast<int>(std::count(s.begin() + static_cast<std::ptrdiff_t>(i),
                                                s.begin() + static_cast<std::ptrdiff_t>(e), '\n'));
            if (head != Head::body) head = Head::body, bad_head = true;
            i = e;
            continue;
        }
        if (c == ';') {
            end_ref();
            if (s[begin] == '#') {
                // The order of these tests decides what gets reported: a number too large for the
                // instance itself comes first, then a reference too large, then a bare "#". The id
                // -1 marks the first kind for blank_strays.
                if (id_digits && !id_fits)
                    index.strays.push_back({-1, begin_line, begin, i, {}});
                else if (id_digits && head == Head::body && !bad_head && far_ref)
                    index.strays.push_back({static_cast<int>(id), begin_line, begin, i, {}, true});
                else if (id_digits && head == Head::body && !bad_head && bare_ref)
                    index.strays.push_back({static_cast<int>(id), begin_line, begin, i, {}, false, true});
                else if (id_digits && head == Head::body && !bad_head) {
                    // If a number is defined twice, emplace keeps the line and count of the first
                    // definition, while statements receives both.
                    index.line.emplace(static_cast<int>(id), begin_line);
                    index.references.emplace(static_cast<int>(id), refs);
                    index.statements.push_back({static_cast<int>(id), begin_line, begin, i, refers_to});
                }
                reset();
            } else if (first_word == "ENDSEC") {
                // Only a piece consisting of this word, or starting with it ahead of some other
                // character, stops the scan, since first_word holds the leading letters.
                return;
            } else {
                // Id 0 marks text that is no instance.
                index.strays.push_back({0, begin_line, begin, i, {}});
                reset();
            }
            ++i;
            continue;
        }
        if (s[begin] != '#') {
            // Letters are gathered only while they are unbroken from the piece's start. Anything
            // else fills the word with eight "?", which can never equal ENDSEC and blocks further
            // letters.
            if (first_word.size() < 8 && std::isalpha(static_cast<unsigned char>(c)) &&
                first_word.size() == i - begin)
                first_word += c;
            else
                first_word.assign(8, '?');
            ++i;
            continue;
        }
        if (i == begin) {  // the "#" that opens the statement
            ++i;
            continue;
        }
        switch (head) {
            case Head::digits:
                if (std::isdigit(static_cast<unsigned char>(c))) {
                    id_digits = true;
                    id = id * 10 + (c - '0');
                    // Resetting the number to 0 keeps a long run of digits from overflowing;
                    // id_fits remembers that it was too large.
                    if (id > std::numeric_limits<int>::max()) id_fits = false, id = 0;
                } else if (c == '=') {
                    head = Head::equals;
                } else {
                    head = Head::body, bad_head = true;
                }
                break;
            case Head::equals:
            case Head::body:
                // The first character after "=" already belongs to the body, so a "#" there opens
                // a reference.
                head = Head::body;
                if (in_ref && std::isdigit(static_cast<unsigned char>(c))) {
                    ref_digits = true;
                    // Stops growing once past the int range, which is enough for end_ref to see
                    // that it is too large and cannot overflow a long long.
                    if (ref <= std::numeric_limits<int>::max()) ref = ref * 10 + (c - '0');
                } else {
                    end_ref();
                    // end_ref has just run, so in "##5" the first "#" is noted as bare before the
                    // second opens a new reference.
                    if (c == '#') in_ref = true, ref_digits = false, ref = 0;
                }
                break;
        }
        ++i;
    }
}

// Builds a graph of instance numbers, marks the nodes on a ring and blanks their statements. With
// #1 and #2 naming each other and #3 naming #1, the first two go and #3 stays, as nothing leads
// back to it.
void blank_rings(std::string& s, const StepIndex& index, std::vector<std::string>& problems) {
    // One node per instance number; a number defined twice (damage too) gets the references of
    // both definitions, whichever of them the reader keeps.
    std::unordered_map<int, std::size_t> at;
    std::vector<std::vector<int>> node_refs;
    std::vector<std::size_t> node_of(index.statements.size());
    for (std::size_t k = 0; k < index.statements.size(); ++k) {
        const auto [it, fresh] = at.emplace(index.statements[k].id, node_refs.size());
        if (fresh) node_refs.emplace_back();
        node_of[k] = it->second;
        auto& refs = node_refs[it->second];
        refs.insert(refs.end(), index.statements[k].refers_to.begin(), index.statements[k].refers_to.end());
    }
    // Tarjan's strongly connected components, iteratively: the files decide the depth.
    const std::size_t n = node_refs.size();
    // order is the sequence in which nodes are first met, -1 until then; low is the earliest node
    // still on the stack that is known to be reachable.
    std::vector<int> order(n, -1), low(n, 0);
    std::vector<bool> on_stack(n, false), ring(n, false);
    std::vector<std::size_t> stack;
    int counter = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] >= 0) continue;
        // Each entry holds a node and the position of its next reference, standing in for a
        // recursive call.
        std::vector<std::pair<std::size_t, std::size_t>> work = {{root, 0}};
        order[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!work.empty()) {
            // These refer into the last element of work, so they must not be used after the
            // emplace_back or pop_back further down.
            auto& [v, next] = work.back();
            const auto& refs = node_refs[v];
            if (next < refs.size()) {
                const auto target = at.find(refs[next++]);
                // A reference to a number that is not among the statements cannot be part of a
                // ring.
                if (target == at.end()) continue;
                const std::size_t w = target->second;
                // A node naming itself may form a component of one, which the size test below
                // would pass over.
                if (w == v) ring[v] = true;
                if (order[w] < 0) {
                    order[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    work.emplace_back(w, 0);
                } else if (on_stack[w]) {
                    // Nodes off the stack belong to finished components and must not lower the
                    // value, or separate components would run together.
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            // Copied before pop_back destroys the entry v refers to.
            const std::size_t done = v;
            work.pop_back();
            if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
            // Equal values mean that nothing earlier is reachable, so this node and all above it
            // on the stack form one component.
            if (low[done] != order[done]) continue;
            std::vector<std::size_t> component;
            for (;;) {
                const std::size_t w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                component.push_back(w);
                if (w == done) break;
            }
            if (component.size() > 1)
                for (std::size_t w : component) ring[w] = true;
        }
    }
    std::size_t named = 0;
    for (std::size_t k = 0; k < index.statements.size(); ++k) {
        if (!ring[node_of[k]]) continue;
        const StepIndex::Statement& st = index.statements[k];
        // st.end is the offset of the ";", which is blanked along with the rest.
        for (std::size_t c = st.begin; c <= st.end && c < s.size(); ++c)
            if (s[c] != '\n') s[c] = ' ';
        // All rings are blanked but only the first five statements are named: eight give five
        // messages and "and 3 more".
        if (named++ < max_read_problems) {
            problems.push_back("line " + std::to_string(st.line) + ": #" + std::to_string(st.id) +
                               " refers back to itself through its references");
        }
    }
    if (named > max_read_problems)
        problems.push_back("and " + std::to_string(named - max_read_problems) + " more");
}

// Each stray is blanked up to and including its ";". The wording follows the two flags first and
// then the id, where -1 means a number too large and 0 plain text.
void blank_strays(std::string& s, const StepIndex& index, std::vector<std::string>& problems) {
    std::size_t named = 0;
    for (const StepIndex::Statement& st : index.strays) {
        for (std::size_t c = st.begin; c <= st.end && c < s.size(); ++c)
            if (s[c] != '\n') s[c] = ' ';
        if (named++ < max_read_problems)
            problems.push_back(
                "line " + std::to_string(st.line) +
                (st.refers_beyond ? ": #" + std::to_string(st.id) +
                                        " refers to an instance numbered beyond 2147483647 and is left out"
                 : st.bare_reference
                     ? ": #" + std::to_string(st.id) + " has a \"#\" that no number follows and is left out"
                 : st.id < 0 ? std::string(": an instance numbered beyond 2147483647 is left out")
                             : std::string(": text that is no instance is left out")));
    }
    if (named > max_read_problems)
        problems.push_back("and " + std::to_string(named - max_read_problems) + " more");
}

namespace {

// Reads the text of one statement as far as an IfcIndexedPolyCurve's segments need: white space
// outside strings does not count, as for IFC++.
class StatementText {
public:
    // Holds a reference to the text, which must outlive the reader; end is exclusive, so the
    // closing ";" is never read.
    StatementText(const std::string& s, std::size_t begin, std::size_t end) : s_(s), at_(begin), end_(end) {}
    // Skips white space first, so the offset is that of the next character that counts.
    std::size_t at() {
        skip();
        return at_;
    }
    bool take(char c) {
        skip();
        if (at_ >= end_ || s_[at_] != c) return false;
        ++at_;
        return true;
    }
    std::string word() {
        skip();
        std::string w;
        while (at_ < end_ && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_'))
            w += s_[at_++];
        return upper(w);
    }
    bool number(std::int64_t& out) {
        skip();
        std::size_t digits = 0;
        out = 0;
        while (at_ < end_ && std::isdigit(static_cast<unsigned char>(s_[at_]))) {
            // Nine digits at most, so the largest number read is 999999999.
            if (++digits > 9) return false;  // more than any point list holds
            out = out * 10 + (s_[at_++] - '0');
        }
        return digits > 0;
    }
    // Past one argument (up to the "," or ")" that ends it at this depth); false at a string,
    // which no argument read here holds.
    bool skip_argument() {
        // Stops on the delimiter without taking it. In "(#5,#6),$" the inner comma is passed at
        // depth 1 and the reading place ends on the second comma.
        int depth = 0;
        for (skip(); at_ < end_; ++at_) {
            const char c = s_[at_];
            if (c == '\'') return false;
            if (c == '(') ++depth;
            if (c == ')' && depth-- == 0) return true;
            if (c == ',' && depth == 0) return true;
        }
        return false;
    }

private:
    void skip() {
        while (at_ < end_ && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    const std::string& s_;
    std::size_t at_, end_;
};

// The segment list at the reader's place: "(" IFCLINEINDEX((1,2,...)) or IFCARCINDEX((1,2,3)), ... ")".
bool read_segments(StatementText& t, std::vector<StepIndex::PolySegment>& out) {
    // Reads "(IFCLINEINDEX((1,2)),IFCARCINDEX((2,3,4)))" as a line through 1, 2 and an arc through
    // 2, 3, 4. On false, out may already hold some segments, so the caller has to discard it.
    if (!t.take('(')) return false;
    do {
        StepIndex::PolySegment segment;
        const std::string type = t.word();
        if (type == "IFCARCINDEX")
            segment.arc = true;
        else if (type != "IFCLINEINDEX")
            return false;
        if (!t.take('(') || !t.take('(')) return false;
        do {
            std::int64_t k = 0;
            // Points are numbered from 1, so 0 is refused. No upper bound is tested, as the point
            // list is not at hand.
            if (!t.number(k) || k < 1) return false;
            segment.points.push_back(k);
        } while (t.take(','));
        if (!t.take(')') || !t.take(')')) return false;
        if (segment.arc ? segment.points.size() != 3 : segment.points.size() < 2) return false;
        out.push_back(std::move(segment));
    } while (t.take(','));
    return t.take(')');
}

}  // namespace

// Replaces the second argument of each such curve by "$" and keeps its segments under the instance
// number, so "(#5,(IFCLINEINDEX((1,2))),.F.)" becomes "(#5,$", blanks, then ",.F.)".
void take_poly_segments(std::string& s, StepIndex& index) {
    for (const StepIndex::Statement& st : index.statements) {
        // Past "#<id>=" to the type name.
        const std::size_t eq = s.find('=', st.begin);
        // A statement already blanked by blank_rings has no "=" left; the search then runs on past
        // its end, and the statement is passed over.
        if (eq == std::string::npos || eq >= st.end) continue;
        StatementText body(s, eq + 1, st.end);
        if (body.word() != "IFCINDEXEDPOLYCURVE") continue;
        if (!body.take('(') || !body.skip_argument() || !body.take(',')) {
            index.unread_segments[st.id] = true;
            continue;
        }
        const std::size_t from = body.at();
        if (body.take('$')) continue;  // no list: the points in their order
        std::vector<StepIndex::PolySegment> segments;
        if (!read_segments(body, segments)) {
            // The text of a list that could not be read stays untouched.
            index.unread_segments[st.id] = true;
            continue;
        }
        // Both ends of the list are fixed before the text is changed.
        const std::size_t to = body.at();
        s[from] = '$';
        for (std::size_t c = from + 1; c < to; ++c)
            if (s[c] != '\n') s[c] = ' ';
        index.poly_segments[st.id] = std::move(segments);
    }
}

}  // namespace ifc_sdk::detail
