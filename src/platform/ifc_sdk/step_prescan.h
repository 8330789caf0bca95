#pragma once
// The STEP text before IFC++ reads it: the header's schema, whether the text is a whole STEP
// file, and the index of the DATA section's instances (where each is defined and what it refers
// to), with which comments, rings of references and stray text are blanked out of the text so
// that IFC++ reads only what it can read safely. Plain C++: no IFC++ here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ifc_sdk::detail {

// Reader problems kept for the user.
inline constexpr std::size_t max_read_problems = 5;

// Where each instance of the DATA section is defined, and how many instances its arguments refer
// to: the reader drops a reference to an instance of the wrong type, which the count then shows.
struct StepIndex {
    std::unordered_map<int, int> line;
    std::unordered_map<int, std::uint32_t> references;
    // Where each statement stands and the instances it names, in file order.
    struct Statement {
        int id, line;
        std::size_t begin, end;  // from "#" to the closing ";"
        std::vector<int> refers_to;
        // A stray: an instance that refers to an instance numbered beyond an int (the reader
        // cannot read such a number).
        bool refers_beyond = false;
        // A stray: an instance with a "#" that no number follows, where the reader's list of
        // references reads on past the end of its text.
        bool bare_reference = false;
    };
    std::vector<Statement> statements;
    // Text in the DATA section that is no instance ("text;" or an instance numbered beyond an
    // int): the reader would take the rest of the section for part of it.
    std::vector<Statement> strays;
    // The segments of each IfcIndexedPolyCurve that lists them (IFC++ cannot read the list), as
    // the kit reads them: lines through two or more points, arcs through three, numbered from 1
    // into the curve's point list. A curve whose list the kit could not read has none here and is
    // named in `unread_segments`. Looked up, never walked in order.
    struct PolySegment {
        bool arc = false;
        std::vector<std::int64_t> points;
    };
    std::unordered_map<int, std::vector<PolySegment>> poly_segments;
    std::unordered_map<int, bool> unread_segments;
};

// The schema of a STEP header: the first name inside FILE_SCHEMA, upper case; empty when the
// header names none.
std::string header_schema(const std::string& content);
// The schemas the kit reads; the name the file is known by afterwards.
std::string supported_schema(const std::string& name);
// Empty when the text is a whole STEP file; otherwise what is wrong, with its line.
std::string step_text_problem(const std::string& content);
// The text as IFC++ reads it: it stops at a NUL byte and takes out everything from "/*" to the
// next "*/" wherever it stands, inside strings too, and beyond the end of the text when the comment
// is never closed. NULs become blanks and comments are blanked (line breaks kept) before it reads,
// so that the kit indexes the very text IFC++ reads; the line of a comment never closed, or 0.
int blank_comments(std::string& s);
// Splits the DATA section into statements as IFC++ does: from the first "#" after "DATA;", up to
// each ";" outside strings, white space outside strings dropped (so "#1 2" is #12) and "!" at a
// line's end too; a piece that does not begin with "#" is carried on into the next one.
void index_step(const std::string& s, StepIndex& index);
// Instances that refer to themselves, directly or through others, are damage (the references
// of a sound file never come back to where they started). IFC++ would follow such a ring without
// end in places, and keeps what it made of one alive for ever: they are blanked out of the text
// (line breaks kept) before it reads it, and named.
void blank_rings(std::string& s, const StepIndex& index, std::vector<std::string>& problems);
// Text in the DATA section that is no instance is blanked out, so that the reader reads on past
// it, and named; so is an instance numbered beyond what the reader holds (it would take it for
// another), one that refers to such a number, and one with a "#" that no number follows.
void blank_strays(std::string& s, const StepIndex& index, std::vector<std::string>& problems);
// The segment lists of IfcIndexedPolyCurve instances go into the index and out of the text
// (blanked to "$", line breaks kept): IFC++ fails on the typed lists inside them.
void take_poly_segments(std::string& s, StepIndex& index);

}  // namespace ifc_sdk::detail
