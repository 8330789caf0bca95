#pragma once

#include <QObject>
#include <QPointer>

#include "NCoreGlobal.h"

class QScreen;

// Whether colours are shown colour-managed, and for which screen. changed() tells
// every change of the switch or of the active screen.
class NCORE_EXPORT NColorManagement : public QObject {
    Q_OBJECT

public:
    // Turns colour management off while it lives and restores the flag it recorded.
    class DisableColorManagement {
    public:
        DisableColorManagement(NColorManagement* owner, bool wasEnabled)
            : owner_(owner), wasEnabled_(wasEnabled) {
            if (owner_) owner_->setColorManagementEnabled(false);
        }
        DisableColorManagement(DisableColorManagement&& other) noexcept
            : owner_(other.owner_), wasEnabled_(other.wasEnabled_) {
            other.owner_ = nullptr;
        }
        DisableColorManagement(const DisableColorManagement&) = delete;
        DisableColorManagement& operator=(const DisableColorManagement&) = delete;
        DisableColorManagement& operator=(DisableColorManagement&&) = delete;
        ~DisableColorManagement() {
            if (owner_) owner_->setColorManagementEnabled(wasEnabled_);
        }

    private:
        NColorManagement* owner_;
        bool wasEnabled_;
    };

    explicit NColorManagement(QObject* parent = nullptr);
    ~NColorManagement() override;

    bool colorManagementEnabled() const { return enabled_; }
    void setColorManagementEnabled(bool enabled);
    DisableColorManagement temporaryDisableColorManagement();

    // The screen whose profile applies; null for none.
    void setActiveScreen(QScreen* screen);
    QScreen* activeScreen() const;
    // The platform's handle of the active screen's monitor, or null.
    void* monitorHandle() const;

signals:
    void changed();

private:
    bool enabled_ = true;
    QPointer<QScreen> screen_;
    void* monitor_ = nullptr;
};
