#pragma once

#include <QObject>
#include <QString>

#include "NCoreGlobal.h"
#include "Quantity.h"

// Converts lengths and the quantities derived from them between the model's (current) unit
// and the unit the user wants to read, and labels values with the display unit.
class NCORE_EXPORT NUnitManager : public QObject {
    Q_OBJECT

public:
    enum Unit : int {
        NoUnit = -1,
        Millimeter = 0,
        Centimeter = 1,
        Meter = 2,
        Inch = 3,
        Foot = 4,
        Yard = 5,
    };
    Q_ENUM(Unit)

    explicit NUnitManager(QObject* parent = nullptr);

    Unit currentUnit() const { return m_current; }
    Unit displayUnit() const { return m_display; }
    void setCurrentUnit(Unit unit);
    // Emits displayChanged when the unit changes.
    void setDisplayUnit(Unit unit);

    double convertToDisplay(Quantity quantity, double value) const;
    double convertToCurrent(Quantity quantity, double value) const;
    QString displaySuffix(Quantity quantity) const;

    // Metres per unit; 0 for no unit.
    static double metersPerUnit(Unit unit);
    static QString abbreviation(Unit unit);
    static QString suffix(Quantity quantity, Unit unit);

signals:
    void displayChanged(NUnitManager::Unit unit);

private:
    // Display units per current unit; 1 when nothing converts.
    double lengthFactor() const;

    Unit m_current = NoUnit;
    Unit m_display = NoUnit;
};
