// The texture interop with a real OpenGL context (Mesa on the X server): registration binds the
// texture through glBindTexture, as the device layer expects, and leaves no texture bound.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <vector>

#include "gpu_interop.h"
#include "sim_devices.h"
#include "solmere_cuda/cuda_sim.h"

namespace {

QOpenGLFunctions* gl = nullptr;
std::vector<GLint> boundDuringCalls;

void bindTexture(unsigned target, unsigned texture) {
    gl->glBindTexture(target, texture);
    GLint bound = -1;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    boundDuringCalls.push_back(bound);
}

TEST(OptixInteropGL, RegistrationBindsTheTextureThroughOpenGL) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server";
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    gl = context.functions();

    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    const std::vector<float> pixels(4 * 2 * 4, 0.5f);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_RGBA, GL_FLOAT, pixels.data());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(gl->glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    optix_test::SimDevices devices({{"Sim A", 1000 * optix_test::MB}});
    cuda_sim::glTexture(texture, 4, 2, cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat));
    vorn_optix::setTextureBinder(&bindTexture);
    {
        vornOptix_interop interop;
        EXPECT_TRUE(interop.registerTexture(texture, 2));
        EXPECT_TRUE(interop.registerTexture(texture, 2));  // once only: no second binding
        unsigned flags = 0;
        EXPECT_EQ(cuda_sim::glRegistrations(texture, &flags), 1u);
        EXPECT_EQ(flags, 2u);
    }
    vorn_optix::setTextureBinder(nullptr);
    // Bound for the registration, unbound after it.
    EXPECT_EQ(boundDuringCalls, (std::vector<GLint>{static_cast<GLint>(texture), 0}));
    GLint bound = -1;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(gl->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl->glDeleteTextures(1, &texture);
    context.doneCurrent();
}

}  // namespace
