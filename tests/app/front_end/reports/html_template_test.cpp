#include "html_template.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>
#include <cmath>
#include <limits>

#include "report_numbers.h"
#include "report_text.h"

namespace {

QStringList& warnings() {
    static QStringList list;
    return list;
}
void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) warnings() << text;
}

TEST(HtmlTemplate, OneCallFillsEveryPlaceholderOfTheKey) {
    QByteArray t("<td><!-- insert unit --></td><td><!-- insert unit --></td>x=\"insert unit\";");
    html_template::insertText(t, QStringLiteral("unit"), QStringLiteral("lux"));
    EXPECT_EQ(t, QByteArray("<td>lux</td><td>lux</td>x=lux;"));
}

TEST(HtmlTemplate, QuotedPlaceholderBecomesBareValue) {
    QByteArray t("<input value=\"insert averageAbove\" /><script>l = [\"insert list\"];</script>");
    html_template::insertBytes(t, QStringLiteral("averageAbove"), "200");
    html_template::insertBytes(t, QStringLiteral("list"), "1, 2, 3");
    EXPECT_EQ(t, QByteArray("<input value=200 /><script>l = [1, 2, 3];</script>"));
}

TEST(HtmlTemplate, MissingKeyChangesNothing) {
    const QByteArray original("<p><!-- insert a --> \"insert b\"</p>");
    QByteArray t = original;
    html_template::insertBytes(t, QStringLiteral("A"), "x");
    html_template::insertBytes(t, QStringLiteral("c"), "x");
    EXPECT_EQ(t, original);
}

TEST(HtmlTemplate, CommentFormIsFilledBeforeTheQuotedForm) {
    // Content holding the quoted placeholder of the same key is filled again by the second pass.
    QByteArray t("<!-- insert k -->");
    html_template::insertBytes(t, QStringLiteral("k"), "[\"insert k\"]");
    EXPECT_EQ(t, QByteArray("[[\"insert k\"]]"));
}

TEST(HtmlTemplate, ResourceWithCrLfReadsBackWithLf) {
    EXPECT_EQ(html_template::loadResource(QStringLiteral(":/test/crlf.html")),
              QByteArray("<p>\n<!-- insert a -->\n</p>\n"));
}

TEST(HtmlTemplate, MissingResourceWarnsAndGivesNothing) {
    warnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QByteArray bytes = html_template::loadResource(QStringLiteral(":/no/such.html"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("Could not load resource file: :/no/such.html")});
}

TEST(HtmlTemplate, ReportPagesAreBuiltIn) {
    for (const char* name :
         {":/SensorReport.html", ":/SensorReport.PointRow.fragment.html",
          ":/SensorReport.GridRow.fragment.html", ":/SensorReport.GridEntry.fragment.html",
          ":/SensorReport.GridColumnTitle.fragment.html", ":/ZoneReport.html", ":/ZoneReport.min.js"})
        EXPECT_FALSE(html_template::loadResource(QString::fromLatin1(name)).isEmpty()) << name;
}

struct number_case {
    float value;
    QByteArray text;
};

TEST(ReportNumbers, TwoDecimalsAndInfinityForScript) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const number_case cases[] = {{1.5f, "1.50"},      {200.0f, "200.00"},
                                 {-0.333f, "-0.33"},  {inf, "Infinity"},
                                 {-inf, "-Infinity"}, {nan, QByteArray::number(nan, 'f', 2)}};
    for (const number_case& c : cases) {
        QByteArray t("v=\"insert v\" <!-- insert v -->");
        json_number_bytes(t, QStringLiteral("v"), c.value);
        EXPECT_EQ(t, "v=" + c.text + " " + c.text) << c.value;
    }
}

TEST(ReportNumbers, OwnFormatForFloatsAndDoubles) {
    QByteArray t("\"insert a\" \"insert b\" \"insert c\"");
    json_number_float(t, QStringLiteral("a"), 0.0123456f, 'g', 6);
    json_number_double(t, QStringLiteral("b"), 1234567.0, 'g', 6);
    json_number_double(t, QStringLiteral("c"), -std::numeric_limits<double>::infinity(), 'g', 6);
    EXPECT_EQ(t, QByteArray("0.0123456 1.23457e+06 -Infinity"));
    EXPECT_EQ(sensor_report_number_text(0.85f), QStringLiteral("0.85"));
    EXPECT_EQ(sensor_report_number_text(1234567.0f), QStringLiteral("1.23457e+06"));
}

TEST(ReportText, HtmlNamesStayText) {
    EXPECT_EQ(report_html_escaped(QStringLiteral("a<b>&c \"d\" 'e'")),
              QStringLiteral("a&lt;b&gt;&amp;c &quot;d&quot; &#39;e&#39;"));
}

TEST(ReportText, ScriptStringsCannotCloseStringOrScript) {
    EXPECT_EQ(
        report_script_string(QStringLiteral("O'Brien \"A\"\\\n\r</script>&") + QChar(0x2028) + QChar(0x2029)),
        QStringLiteral("O\\'Brien \\x22A\\x22\\\\\\n\\r\\x3c/script\\x3e\\x26\\u2028\\u2029"));
}

}  // namespace
