#pragma once
// Names from outside (project files, zone names taken from imported materials) placed into report
// pages: escaped so that they stay text, whatever characters they hold.

#include <QString>

// For HTML text and attribute values: & < > " ' as character references.
QString report_html_escaped(const QString& text);

// For the inside of a single-quoted script string: backslash, quotes and line ends escaped, and
// < > & U+2028 U+2029 as escapes so that the text can close neither the string nor the script
// element, and cannot form a placeholder of a later fill.
QString report_script_string(const QString& text);
