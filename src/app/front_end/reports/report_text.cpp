/*
 * Escapes text for HTML and for script strings, one character at a time in a single pass, so an
 * escape just written is never escaped again.
 */
#include "report_text.h"

// For example, a<b & c becomes a&lt;b &amp; c. The reserved size is only a starting point, as
// escapes make the text longer.
QString report_html_escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&#39;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString report_script_string(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\'':
                out += QLatin1String("\\'");
                break;
            // A hex escape leaves no raw quote in the text, so a name holding a quoted placeholder
            // is not matched by a later insertBytes.
            case '"':
                out += QLatin1String("\\x22");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '<':
                out += QLatin1String("\\x3c");
                break;
            case '>':
                out += QLatin1String("\\x3e");
                break;
            case '&':
                out += QLatin1String("\\x26");
                break;
            // JavaScript before ES2019 treats U+2028 and U+2029 as line ends, which may not stand
            // raw inside a string literal.
            case 0x2028:
                out += QLatin1String("\\u2028");
                break;
            case 0x2029:
                out += QLatin1String("\\u2029");
                break;
            default:
                out += c;
        }
    }
    return out;
}
