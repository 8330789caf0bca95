// The table of picture formats walked against the rules its readers wrote out before it.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "NImageInfo.h"
#include "NPictureFormat.h"

namespace {

std::string text(const char* s) {
    return s ? s : "(none)";
}

}  // namespace

TEST(PictureFormats, RendererOutputsFollowTheWrittenRules) {
    // The render options' format numbers as the output settings wrote them out.
    const char* const names[] = {"jpeg", "tiff8", "exr", "tiff", nullptr, "png", "psd8", "psd", "psd16"};
    const char* const extensions[] = {"jpg", "tif", "exr", "tif", nullptr, "png", "psd8", "psd", "psd16"};
    for (int type = -2; type <= 11; ++type) {
        SCOPED_TRACE(type);
        const bool known = type >= 0 && type <= 8 && type != 4;
        const NPictureFormat* f = NPictureFormats::fromOutputType(type);
        ASSERT_EQ(f != nullptr, known);
        // The renderer writes alpha for every format but JPEG (and for an unknown number).
        EXPECT_EQ(!f || f->keepsAlpha, type != 0);
        if (!known) continue;
        EXPECT_EQ(text(f->driver), text(names[type]));
        EXPECT_EQ(text(f->outputExtension), text(extensions[type]));
    }
}

TEST(PictureFormats, ExtensionsNameTheFirstMatchingFormat) {
    const struct {
        const char* extension;
        int outputType;
    } cases[] = {{"jpg", 0}, {"jpeg", 0}, {"png", 5}, {"tif", 1}, {"tiff", 1}, {"exr", 2}, {"psd", 6}};
    for (const auto& c : cases) {
        const NPictureFormat* f = NPictureFormats::fromExtension(c.extension);
        ASSERT_NE(f, nullptr) << c.extension;
        EXPECT_EQ(f->outputType, c.outputType) << c.extension;
    }
    EXPECT_EQ(NPictureFormats::fromExtension("JPG"), nullptr);
    EXPECT_EQ(NPictureFormats::fromExtension("bmp"), nullptr);
    EXPECT_EQ(NPictureFormats::fromExtension(nullptr), nullptr);
    EXPECT_EQ(NImageInfo::formatExtensions(),
              QList<QString>({"jpg", "jpeg", "png", "exr", "tif", "tiff", "psd"}));
}

TEST(PictureFormats, ResultPicturesFollowTheWrittenRules) {
    // 0 JPEG and 1 PNG through Qt's writers, 2 OpenEXR through the program's own.
    const char* const writers[] = {"JPG", "PNG", nullptr};
    const char* const written[] = {"jpg", "png", "exr"};
    for (int type = -1; type <= 3; ++type) {
        SCOPED_TRACE(type);
        const NPictureFormat* f = NPictureFormats::fromPictureType(type);
        ASSERT_EQ(f != nullptr, type >= 0 && type <= 2);
        if (!f) continue;
        EXPECT_EQ(text(f->qtWriter), text(writers[type]));
        EXPECT_EQ(text(f->extensions[0]), text(written[type]));
        // A name that names no format is saved as OpenEXR.
        EXPECT_EQ(f->withoutExtension, type == 2);
    }
    EXPECT_EQ(NPictureFormats::saveFilter(),
              QStringLiteral("PNG Image (*.png);; JPEG Image (*.jpg);; OpenEXR Image (*.exr)"));
}

TEST(PictureFormats, FloatsAreKeptByHalfAndFloatFormats) {
    for (const NPictureFormat* f = NPictureFormats::begin(); f != NPictureFormats::end(); ++f) {
        const std::string d = text(f->driver);
        EXPECT_EQ(f->keepsFloats, d == "exr" || d == "tiff" || d == "psd") << d;
    }
}
