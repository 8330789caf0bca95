// The metadata documents of a material as one JSON text.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "axf_metadata.h"
#include "axf_test_files.h"

namespace {

using axf_test::description;
using axf_test::Open;
using axf_test::TempDir;

std::string metadataOf(const std::string& documents) {
    TempDir dir;
    Open open(dir.write("m.json", description(R"("profile": "AxFCarPaint2")", documents)));
    // EXPECT, because the ASSERT macros return without a value and can't be used in a function
    // that returns a string.
    EXPECT_NE(open.material, nullptr) << documents;
    // The text is returned by value, so it outlives the open file and the directory, which end
    // with this call.
    return vorn::axfMaterialMetadata(open.material);
}

TEST(AxfMetadata, ValuesAndKeys) {
    // A key joins the names of the nested documents and the property with underscores. A missing
    // name becomes unknown_doc_ or unknown_prop_ and the index among its siblings, so the third
    // document gives unknown_doc_2. A document without properties adds nothing, and of two equal
    // keys the later value stays. Numbers that can't be read give an empty text, while an
    // unsupported type gives an error text as its value.
    const struct {
        const char* documents;
        const char* json;
    } cases[] = {
        {"[]", "{}"},
        {R"([{"name": "Info", "properties": [{"name": "Gamma", "type": 4, "values": [2.2]}]}])",
         R"({"Info_Gamma":"2.200000"})"},
        {R"([{"name": "D", "properties": [{"name": "v", "type": 5, "values": [1, 2, 3]},
                                          {"name": "w", "type": 0, "values": [-0.5]},
                                          {"name": "x", "type": 1, "values": [4]}]}])",
         R"({"D_v":"1.000000, 2.000000, 3.000000","D_w":"-0.500000","D_x":"4.000000"})"},
        {R"([{"name": "D", "properties": [{"name": "i", "type": 2, "values": [-5]},
                                          {"name": "j", "type": 3, "values": [7, -8, 9]}]}])",
         R"({"D_i":"-5","D_j":"7, -8, 9"})"},
        {R"([{"name": "D", "properties": [{"name": "b", "type": 9, "value": true, "count": 2},
                                          {"name": "c", "type": 9, "value": true},
                                          {"name": "d", "type": 9, "value": false},
                                          {"name": "six", "type": 6},
                                          {"name": "none", "type": 4, "values": []},
                                          {"name": "neg", "type": 2, "values": [1], "count": -3},
                                          {"name": "odd", "type": 65535}]}])",
         R"({"D_b":"","D_c":"true","D_d":"false","D_neg":"","D_none":"","D_odd":"error: unsupported AxF type: 65535","D_six":""})"},
        {R"([{"name": "Info", "documents": [{"name": "Sub", "properties": [{"name": "Name", "type": 8, "text": "x"}],
              "documents": [{"properties": [{"name": "Deep", "type": 2, "values": [1]}]}]}]}])",
         R"({"Info_Sub_Name":"x","Info_Sub_unknown_doc_0_Deep":"1"})"},
        {R"([{"name": "A"}, {"name": "B"}, {"properties": [{"type": 2, "values": [4]}]}])",
         R"({"unknown_doc_2_unknown_prop_0":"4"})"},
        {R"([{"name": "A", "properties": [{"name": "x", "type": 2, "values": [1]}]},
             {"name": "A", "properties": [{"name": "x", "type": 2, "values": [2]}]}])",
         R"({"A_x":"2"})"},
        // Members come in byte order, whatever the reading order.
        {R"([{"name": "b", "properties": [{"name": "z", "type": 2, "values": [1]}, {"name": "a", "type": 2, "values": [2]}]},
             {"name": "a", "properties": [{"name": "Z", "type": 2, "values": [3]}]}])",
         R"({"a_Z":"3","b_a":"2","b_z":"1"})"},
        {R"([{"name": "Info", "properties": [{"name": "Creator", "type": 7, "text": "Zoë Ærø 日本"}]}])",
         R"({"Info_Creator":"Zoë Ærø 日本"})"},
        // A text the library ends early with a zero.
        {R"([{"name": "T", "properties": [{"name": "s", "type": 8, "units": [104, 105, 0, 106]}]}])",
         R"({"T_s":"hi"})"},
    };
    // The whole text is compared, so the order of the members and the absence of spaces count as
    // well.
    for (const auto& c : cases) EXPECT_EQ(metadataOf(c.documents), c.json) << c.documents;
}

TEST(AxfMetadata, AnUnpairedSurrogateIsReplaced) {
    std::string text;
    // 55296 is 0xD800, a high surrogate with no partner. nlohmann::json throws by default when it
    // writes a string that is not valid UTF-8, so the half pair has to be replaced before the text
    // is written. 55357 and 56832 are 0xD83D and 0xDE00, which do belong together.
    ASSERT_NO_THROW(text = metadataOf(
                        R"([{"name": "T", "properties": [{"name": "s", "type": 8, "units": [65, 55296, 66]},
                                                    {"name": "p", "type": 8, "units": [55357, 56832]}]}])"));
    const nlohmann::json parsed = nlohmann::json::parse(text);
    const std::string s = parsed.at("T_s").get<std::string>();
    EXPECT_EQ(s.front(), 'A');
    EXPECT_EQ(s.back(), 'B');
    // These bytes are U+FFFD in UTF-8. The test asks only that it appears and that the letters on
    // both sides survive.
    EXPECT_NE(s.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(parsed.at("T_p").get<std::string>(), "\xF0\x9F\x98\x80");  // a proper pair: U+1F600
}

TEST(AxfMetadata, ValueTextsOfTheHelpers) {
    TempDir dir;
    Open open(dir.write("m.json", description(R"("profile": "AxFCarPaint2")",
                                              R"([{"name": "D", "properties": [
                                                 {"name": "f", "type": 4, "values": [0.125, 1e6]},
                                                 {"name": "i", "type": 3, "values": [0, 2147483647]}]}])")));
    auto doc = axf::decoding::axfGetMetadataDocument(open.material, 0);
    // The arguments after the document are type, count and property index. Floats are written with
    // six decimals and no exponent, so 1e6 becomes 1000000.000000.
    EXPECT_EQ(vorn::axfMetadataFloats(doc, 4, 2, 0), "0.125000, 1000000.000000");
    EXPECT_EQ(vorn::axfMetadataIntegers(doc, 3, 2, 1), "0, 2147483647");
    EXPECT_EQ(vorn::axfMetadataIntegers(doc, 2, 2, 1), "");  // the wrong integer type reads nothing
    // A count of zero gives an empty text even though the type and the index fit a property.
    EXPECT_EQ(vorn::axfMetadataFloats(doc, 4, 0, 0), "");
}

}  // namespace
