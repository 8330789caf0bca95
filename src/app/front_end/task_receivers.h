#pragma once
// How an evaluation task reports to the thread that started it: a progress receiver with queued
// signals, and a result slot the task fills completely before it signals done().

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "zone.h"

namespace sensor_point_evaluation {

class TaskProgressReceiver : public QObject {
    Q_OBJECT
public:
    TaskProgressReceiver() = default;

signals:
    void evaluationStatus(QString status);
    void progress(double progress);
    void done();
    void error(QString message);
    // The task was stopped at the given fraction of its work; it keeps no result.
    void cancelled(double progress);
};

template <typename T>
struct TaskResultReceiver {
    std::shared_ptr<std::vector<T>> points;  // per sensor point; null when they were not evaluated
    std::shared_ptr<std::vector<Zone<T>>> zones;
    std::shared_ptr<std::vector<Zone<T>>> workplaneZones;
    float diffuseHorizontal[3] = {0.0f, 0.0f, 0.0f};
    float externalIlluminance = 0.0f;
    std::int32_t sessionValue = 0;
    bool hasResult = false;

    void setResult(std::shared_ptr<std::vector<T>> newPoints, std::shared_ptr<std::vector<Zone<T>>> newZones,
                   std::shared_ptr<std::vector<Zone<T>>> newWorkplaneZones, const float newDiffuse[3],
                   float newExternalIlluminance, std::int32_t newSessionValue) {
        points = std::move(newPoints);
        zones = std::move(newZones);
        workplaneZones = std::move(newWorkplaneZones);
        for (int i = 0; i < 3; ++i) diffuseHorizontal[i] = newDiffuse[i];
        externalIlluminance = newExternalIlluminance;
        sessionValue = newSessionValue;
        hasResult = true;
    }
};

}  // namespace sensor_point_evaluation
