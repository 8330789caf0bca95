#include "dovuvuda_metric.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaType>

using namespace dovuvuda_metric;

namespace {

using UDI = UsefulDovuvudaIlluminance;

TEST(DovuvudaMetric, UdiBinsFromBoundaries) {
    struct Case {
        UdiMap map;
        double lower, upper;
        const char* identifier;
        const char* range;
    };
    const Case cases[] = {
        {UDI::insufficient, 0, 100, "UDI_insufficient_100", "< 100"},
        {UDI::supplementary, 100, 300, "UDI_supplementary_100-300", "100 - 300"},
        {UDI::autonomous, 300, 3000, "UDI_autonomous_300-3000", "300 - 3000"},
        {UDI::exceeded, 3000, 0, "UDI_exceeded_3000", "3000 <"},
        {UDI::undefined, 0, 0, "UDI_undefined", "?"},
    };
    for (const Case& c : cases) {
        const CbdmMetric metric = makeUdiMetric(c.map, 100, 300, 3000);
        const auto& udi = std::get<UDI>(metric);
        EXPECT_EQ(udi.map, c.map);
        EXPECT_EQ(udi.lower, c.lower);
        EXPECT_EQ(udi.upper, c.upper);
        EXPECT_EQ(cbdmMetricIdentifier(metric), QString(c.identifier));
        EXPECT_EQ(cbdmMetricParameterText(metric), QString(c.range));
        EXPECT_EQ(cbdmMetricUnit(metric), QString("%"));
    }
    EXPECT_EQ(std::get<UDI>(makeUdiMetric(static_cast<UdiMap>(7), 1, 2, 3)).map, UDI::undefined);
}

TEST(DovuvudaMetric, IdentifiersNamesAndUnits) {
    EXPECT_EQ(cbdmMetricIdentifier(DovuvudaAutonomy(1e7)), QString("DA_1e+07"));
    EXPECT_EQ(cbdmMetricIdentifier(DovuvudaAutonomy(300)), QString("DA_300"));
    EXPECT_EQ(cbdmMetricParameterText(DovuvudaAutonomy(300)), QString("300"));
    EXPECT_EQ(cbdmMetricIdentifier(AnnualHourlyIlluminance()), QString("AHI"));
    EXPECT_EQ(cbdmMetricIdentifier(TotalAnnualIlluminance()), QString("TAI"));
    EXPECT_EQ(cbdmMetricIdentifier(Undefined()), QString("Undefined"));

    EXPECT_EQ(metricName(Luminance()), QString("Luminance"));
    EXPECT_EQ(metricName(DovuvudaFactor()), QString("Daylight Factor"));
    EXPECT_EQ(cbdmMetricName(DovuvudaAutonomy(300)), QString("Daylight Autonomy"));
    EXPECT_EQ(cbdmMetricName(UDI()), QString("Useful Daylight Illuminance"));
    EXPECT_EQ(cbdmMetricName(TotalAnnualIlluminance()), QString("Total Annual Illuminance"));

    EXPECT_EQ(metricUnit(Luminance()), QString::fromUtf8("cd/m\u00b2"));
    EXPECT_EQ(metricSymbol(Luminance()), QString::fromUtf8("cd/m\u00b2"));
    EXPECT_EQ(metricUnit(Illuminance()), QString("lux"));
    EXPECT_EQ(metricSymbol(Illuminance()), QString("I"));
    EXPECT_EQ(metricSymbol(DovuvudaFactor()), QString("DF"));
    EXPECT_EQ(metricUnit(TotalAnnualIlluminance()), QString("klux h"));
    EXPECT_EQ(metricSymbol(TotalAnnualIlluminance()), QString("TAI"));
    EXPECT_TRUE(metricUnit(AnnualHourlyIlluminance()).isEmpty());
    EXPECT_TRUE(metricSymbol(AnnualHourlyIlluminance()).isEmpty());
    EXPECT_TRUE(metricParameterText(Illuminance()).isEmpty());
}

TEST(DovuvudaMetric, RenderTypesAndConversion) {
    EXPECT_TRUE(std::holds_alternative<Luminance>(metricForRenderType(0)));
    EXPECT_TRUE(std::holds_alternative<Illuminance>(metricForRenderType(1)));
    EXPECT_TRUE(std::holds_alternative<DovuvudaFactor>(metricForRenderType(2)));
    const Metric undefined = metricForRenderType(5);
    EXPECT_TRUE(std::holds_alternative<Undefined>(undefined));
    EXPECT_TRUE(metricUnit(undefined).isEmpty());
    EXPECT_TRUE(metricSymbol(undefined).isEmpty());
    EXPECT_TRUE(std::holds_alternative<Undefined>(metricForRenderType(-1)));

    const Metric da = toMetric(DovuvudaAutonomy(250));
    EXPECT_EQ(da.index(), 3u);
    EXPECT_EQ(std::get<DovuvudaAutonomy>(da).target, 250);
    const Metric udi = toMetric(makeUdiMetric(UDI::supplementary, 100, 300, 3000));
    EXPECT_EQ(udi.index(), 4u);
    EXPECT_EQ(std::get<UDI>(udi), UDI(UDI::supplementary, 100, 300));
    EXPECT_EQ(toMetric(Undefined()).index(), 7u);
}

TEST(DovuvudaMetric, HourPredicates) {
    struct Case {
        CbdmMetric metric;
        double value;
        bool counts;
    };
    const Case cases[] = {
        {DovuvudaAutonomy(300), 300.0, false},
        {DovuvudaAutonomy(300), 300.0001, true},
        {UDI(UDI::supplementary, 100, 300), 100.0, true},
        {UDI(UDI::supplementary, 100, 300), 299.999, true},
        {UDI(UDI::supplementary, 100, 300), 300.0, false},  // the autonomous bin's
        {UDI(UDI::autonomous, 300, 3000), 300.0, true},
        {UDI(UDI::autonomous, 300, 3000), 3000.0, true},
        {UDI(UDI::supplementary, 100, 300), 300.0001, false},
        {UDI(UDI::supplementary, 100, 300), 99.999, false},
        {UDI(UDI::insufficient, 100), 100.0, false},
        {UDI(UDI::insufficient, 100), 99.999, true},
        {UDI(UDI::exceeded, 3000), 3000.0, false},
        {UDI(UDI::exceeded, 3000), 3000.1, true},
        {UDI(), 500.0, false},
        {AnnualHourlyIlluminance(), 1e6, false},
        {TotalAnnualIlluminance(), 1e6, false},
        {Undefined(), 1e6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hourPredicate(c.metric)(c.value), c.counts)
            << cbdmMetricIdentifier(c.metric).toStdString() << " " << c.value;
}

// Each hour falls in exactly one of the four bins of three bounds, so that they add up to 100 %,
// also at the bounds themselves.
TEST(DovuvudaMetric, UdiBinsShareOutEveryHour) {
    const UdiMap maps[] = {UDI::insufficient, UDI::supplementary, UDI::autonomous, UDI::exceeded};
    for (const double v : {0.0, 99.999, 100.0, 200.0, 300.0, 300.001, 1000.0, 3000.0, 3000.001, 1e6}) {
        int bins = 0;
        for (const UdiMap map : maps) bins += hourPredicate(makeUdiMetric(map, 100, 300, 3000))(v) ? 1 : 0;
        EXPECT_EQ(bins, 1) << v;
    }
}

TEST(DovuvudaMetric, PredicateKeepsItsBoundsAndMovedFromIsUndefined) {
    CbdmMetric metric = DovuvudaAutonomy(300);
    const auto counts = hourPredicate(metric);
    metric = DovuvudaAutonomy(1000);
    EXPECT_TRUE(counts(500));

    UDI source(UDI::autonomous, 300, 3000);
    const UDI moved(std::move(source));
    EXPECT_EQ(moved, UDI(UDI::autonomous, 300, 3000));
    EXPECT_EQ(source, UDI());
    EXPECT_EQ(source.map, UDI::undefined);
}

TEST(DovuvudaMetric, ValuelessVariantThrows) {
    struct Throwing {
        operator UDI() const { throw 1; }
    };
    CbdmMetric metric = DovuvudaAutonomy(300);
    try {
        metric.emplace<UDI>(Throwing());
    } catch (int) {
    }
    ASSERT_TRUE(metric.valueless_by_exception());
    EXPECT_THROW(cbdmMetricIdentifier(metric), std::bad_variant_access);
    EXPECT_THROW(hourPredicate(metric), std::bad_variant_access);
    EXPECT_THROW(toMetric(metric), std::bad_variant_access);
}

class MetricSender : public QObject {
    Q_OBJECT
signals:
    void metricChanged(dovuvuda_metric::CbdmMetric metric);
    void mapChanged(UdiMap map);
};

class MetricReceiver : public QObject {
    Q_OBJECT
public slots:
    void takeMetric(dovuvuda_metric::CbdmMetric metric) { received = metric; }
    void takeMap(UdiMap map) { receivedMap = map; }

public:
    CbdmMetric received = Undefined();
    UdiMap receivedMap = UDI::undefined;
};

TEST(DovuvudaMetric, TravelsInQueuedSignals) {
    EXPECT_TRUE(QMetaType::fromName("dovuvuda_metric::CbdmMetric").isValid());
    EXPECT_TRUE(QMetaType::fromName("UdiMap").isValid());

    MetricSender sender;
    MetricReceiver receiver;
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(metricChanged(dovuvuda_metric::CbdmMetric)), &receiver,
                                 SLOT(takeMetric(dovuvuda_metric::CbdmMetric)), Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(mapChanged(UdiMap)), &receiver, SLOT(takeMap(UdiMap)),
                                 Qt::QueuedConnection));
    emit sender.metricChanged(makeUdiMetric(UDI::exceeded, 100, 300, 3000));
    emit sender.mapChanged(UDI::autonomous);
    EXPECT_TRUE(std::holds_alternative<Undefined>(receiver.received));
    QCoreApplication::processEvents();
    EXPECT_EQ(std::get<UDI>(receiver.received), UDI(UDI::exceeded, 3000));
    EXPECT_EQ(receiver.receivedMap, UDI::autonomous);
}

}  // namespace

#include "dovuvuda_metric_test.moc"
