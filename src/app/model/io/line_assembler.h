#pragma once
// Splits the bytes of an OBJ or MTL file into assembled lines.
//
// CR, LF and a CR LF pair each end one line. A backslash directly before a line end continues the
// line: the backslash is dropped and that line-end character and every one directly after it
// become blanks. A backslash before anything else stays; of several in a row one remains.
// Every line carries the number of the text line on which it starts, counted from 1, so messages
// point at the line the user sees in an editor whatever the file's line ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class line_assembler {
public:
    // on_line(std::string_view line, std::int64_t number) returns false to stop; feed and finish
    // then return false as well. Empty lines are handed over too.
    template <typename F>
    bool feed(const char* data, std::size_t size, F&& on_line) {
        std::size_t i = 0;
        while (i < size) {
            const char c = data[i];
            if (continuing_) {
                if (c == '\r' || c == '\n') {
                    line_ += ' ';
                    count_line_end(c);
                    ++i;
                    continue;
                }
                continuing_ = false;
            }
            if (pending_backslash_) {
                if (c == '\\') {
                    ++i;
                    continue;
                }
                pending_backslash_ = false;
                if (c == '\r' || c == '\n') {
                    continuing_ = true;
                    continue;  // handled as a continued line end above
                }
                line_ += '\\';
            }
            if (c == '\\') {
                pending_backslash_ = true;
                after_cr_ = false;
                ++i;
                continue;
            }
            if (c == '\r' || c == '\n') {
                const bool second_of_pair = c == '\n' && after_cr_;
                count_line_end(c);
                ++i;
                if (second_of_pair) continue;
                const std::int64_t number = line_start_;
                line_start_ = physical_line_;
                const bool go_on = on_line(std::string_view(line_), number);
                line_.clear();
                if (!go_on) return false;
                continue;
            }
            // Plain text up to the next character that needs a decision.
            std::size_t j = i + 1;
            while (j < size && data[j] != '\r' && data[j] != '\n' && data[j] != '\\') ++j;
            line_.append(data + i, j - i);
            after_cr_ = false;
            i = j;
        }
        return true;
    }

    // Hands over the last line when the input does not end with a line end.
    template <typename F>
    bool finish(F&& on_line) {
        if (pending_backslash_) line_ += '\\';
        pending_backslash_ = continuing_ = false;
        if (line_.empty()) return true;
        const bool go_on = on_line(std::string_view(line_), line_start_);
        line_.clear();
        return go_on;
    }

private:
    void count_line_end(char c) {
        if (c == '\n' && after_cr_) {
            after_cr_ = false;  // the LF of a CR LF pair ends no further text line
            return;
        }
        ++physical_line_;
        after_cr_ = c == '\r';
    }

    std::string line_;
    std::int64_t physical_line_ = 1;  // text line of the next character
    std::int64_t line_start_ = 1;     // text line on which the open line started
    bool pending_backslash_ = false;
    bool continuing_ = false;
    bool after_cr_ = false;
};
