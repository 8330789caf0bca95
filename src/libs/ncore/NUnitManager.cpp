#include "NUnitManager.h"

#include <QCoreApplication>

NUnitManager::NUnitManager(QObject* parent) : QObject(parent) {}

void NUnitManager::setCurrentUnit(Unit unit) {
    m_current = unit;
}

void NUnitManager::setDisplayUnit(Unit unit) {
    if (unit == m_display) return;
    m_display = unit;
    emit displayChanged(unit);
}

double NUnitManager::metersPerUnit(Unit unit) {
    switch (unit) {
        case Millimeter:
            return 0.001;
        case Centimeter:
            return 0.01;
        case Meter:
            return 1.0;
        case Inch:
            return 0.0254;
        case Foot:
            return 0.3048;
        case Yard:
            return 0.9144;
        case NoUnit:
            break;
    }
    return 0.0;
}

double NUnitManager::lengthFactor() const {
    const double current = metersPerUnit(m_current);
    const double display = metersPerUnit(m_display);
    if (current == 0.0 || display == 0.0 || m_current == m_display) return 1.0;
    return current / display;
}

double NUnitManager::convertToDisplay(Quantity quantity, double value) const {
    const double f = lengthFactor();
    switch (quantity) {
        case Quantity::Length:
            return value * f;
        case Quantity::LinearDensity:
            return value / f;
        case Quantity::VolumeDensity:
            return value / (f * f * f);
        default:
            return value;
    }
}

double NUnitManager::convertToCurrent(Quantity quantity, double value) const {
    const double f = lengthFactor();
    switch (quantity) {
        case Quantity::Length:
            return value / f;
        case Quantity::LinearDensity:
            return value * f;
        case Quantity::VolumeDensity:
            return value * (f * f * f);
        default:
            return value;
    }
}

QString NUnitManager::displaySuffix(Quantity quantity) const {
    return suffix(quantity, m_display);
}

QString NUnitManager::abbreviation(Unit unit) {
    switch (unit) {
        case Millimeter:
            return QCoreApplication::translate("NUnitManager", "mm");
        case Centimeter:
            return QCoreApplication::translate("NUnitManager", "cm");
        case Meter:
            return QCoreApplication::translate("NUnitManager", "m");
        case Inch:
            return QCoreApplication::translate("NUnitManager", "in");
        case Foot:
            return QCoreApplication::translate("NUnitManager", "ft");
        case Yard:
            return QCoreApplication::translate("NUnitManager", "yd");
        case NoUnit:
            break;
    }
    return {};
}

QString NUnitManager::suffix(Quantity quantity, Unit unit) {
    switch (quantity) {
        case Quantity::Length:
            return abbreviation(unit);
        case Quantity::LinearDensity:
            return QStringLiteral("1/%1").arg(abbreviation(unit));
        case Quantity::VolumeDensity:
            return QStringLiteral("1/%1^3").arg(abbreviation(unit));
        case Quantity::SurfaceThickness:
            return QStringLiteral("nm");
        case Quantity::Angle:
            return QString(QChar(0x00B0));
        case Quantity::Pixel:
            return QStringLiteral("px");
        case Quantity::Percent:
            return QStringLiteral("%");
        default:
            return {};
    }
}
