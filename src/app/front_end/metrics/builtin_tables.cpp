#include "builtin_tables.h"

const std::vector<national_dovuvuda_target> en17037_national_targets = {
    {QStringLiteral("Cyprus"), 18100.0f, 0.006f, 0.017f, 0.028f, 0.041f},
    {QStringLiteral("Malta"), 16500.0f, 0.006f, 0.018f, 0.030f, 0.045f},
    {QStringLiteral("Greece"), 19400.0f, 0.005f, 0.015f, 0.026f, 0.039f},
    {QStringLiteral("Portugal"), 18220.0f, 0.005f, 0.016f, 0.027f, 0.041f},
    {QStringLiteral("Turkey"), 19000.0f, 0.005f, 0.016f, 0.026f, 0.039f},
    {QStringLiteral("Spain"), 16900.0f, 0.006f, 0.018f, 0.030f, 0.044f},
    {QStringLiteral("Italy"), 19200.0f, 0.005f, 0.016f, 0.026f, 0.039f},
    {QStringLiteral("Former Yugoslav Republic of Macedonia"), 15400.0f, 0.006f, 0.019f, 0.032f, 0.049f},
    {QStringLiteral("Bulgaria"), 18700.0f, 0.005f, 0.016f, 0.027f, 0.040f},
    {QStringLiteral("Romania"), 18200.0f, 0.005f, 0.016f, 0.027f, 0.041f},
    {QStringLiteral("Croatia"), 17000.0f, 0.006f, 0.018f, 0.029f, 0.044f},
    {QStringLiteral("Slovenia"), 17000.0f, 0.006f, 0.018f, 0.029f, 0.044f},
    {QStringLiteral("Switzerland"), 16000.0f, 0.006f, 0.019f, 0.031f, 0.047f},
    {QStringLiteral("Hungary"), 18100.0f, 0.006f, 0.017f, 0.028f, 0.041f},
    {QStringLiteral("Austria"), 16000.0f, 0.006f, 0.019f, 0.031f, 0.047f},
    {QStringLiteral("Slovakia"), 16300.0f, 0.006f, 0.018f, 0.031f, 0.046f},
    {QStringLiteral("France"), 15900.0f, 0.006f, 0.019f, 0.031f, 0.047f},
    {QStringLiteral("Luxembourg"), 16000.0f, 0.006f, 0.019f, 0.031f, 0.047f},
    {QStringLiteral("Czech Republic"), 14900.0f, 0.007f, 0.020f, 0.034f, 0.050f},
    {QStringLiteral("Belgium"), 15000.0f, 0.007f, 0.020f, 0.033f, 0.050f},
    {QStringLiteral("United Kingdom"), 14100.0f, 0.007f, 0.021f, 0.035f, 0.053f},
    {QStringLiteral("Poland"), 14700.0f, 0.007f, 0.020f, 0.034f, 0.051f},
    {QStringLiteral("The Netherlands"), 14400.0f, 0.007f, 0.021f, 0.035f, 0.052f},
    {QStringLiteral("Germany"), 13900.0f, 0.007f, 0.022f, 0.036f, 0.054f},
    {QStringLiteral("Ireland"), 14900.0f, 0.007f, 0.020f, 0.034f, 0.050f},
    {QStringLiteral("Lithuania"), 15300.0f, 0.007f, 0.020f, 0.033f, 0.049f},
    {QStringLiteral("Denmark"), 14200.0f, 0.007f, 0.021f, 0.035f, 0.053f},
    {QStringLiteral("Latvia"), 13600.0f, 0.007f, 0.022f, 0.037f, 0.055f},
    {QStringLiteral("Estonia"), 13600.0f, 0.007f, 0.022f, 0.037f, 0.055f},
    {QStringLiteral("Sweden"), 12100.0f, 0.008f, 0.025f, 0.041f, 0.062f},
    {QStringLiteral("Norway"), 12400.0f, 0.008f, 0.024f, 0.040f, 0.060f},
    {QStringLiteral("Finland"), 13500.0f, 0.007f, 0.022f, 0.037f, 0.056f},
    {QStringLiteral("Iceland"), 11500.0f, 0.009f, 0.026f, 0.043f, 0.065f},
    {QStringLiteral("Ukraine"), 13500.0f, 0.007f, 0.021f, 0.036f, 0.054f},
};

const std::map<int, float> quantile_levels = [] {
    std::map<int, float> levels;
    for (int i = 0; i < 19; ++i) levels.emplace(i, static_cast<float>((i + 1) * 0.05));
    return levels;
}();
