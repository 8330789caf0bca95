#pragma once
// A detached copy of what the scene graph knows about one renderer material beyond its shading:
// its id, its information texts (keys of the material-information schema), its meta-data
// document and, for a multi-material, its sub-material ids.

#include <QMap>
#include <string>
#include <vector>

#include "NsgGlobal.h"
#include "NsgValues.h"
#include "vorn/json_wrapper.h"

namespace nsg {

class NSG_EXPORT IMaterialDescriptor {
public:
    virtual ~IMaterialDescriptor();
    virtual MaterialId id() const;

    virtual bool hasInfo(const std::string& key) const = 0;
    virtual const QMap<std::string, std::string>& infos() const = 0;
    virtual QMap<std::string, std::string>& infos() = 0;
    // An empty key changes nothing.
    virtual void setInfo(const std::string& key, const std::string& value) = 0;
    // The int-keyed forms go through cmfKeyNames and throw std::out_of_range for an unknown id.
    virtual void setInfo(int infoId, const std::string& value) = 0;
    virtual std::string info(const std::string& key) const = 0;
    virtual std::string info(int infoId) const = 0;
    virtual void removeInfo(const std::string& key) = 0;
    virtual void removeInfo(int infoId) = 0;
    virtual void removeMetaData(std::string key) = 0;
    virtual void setMetaData(std::string key, vorn::json_wrapper value) = 0;
    virtual vorn::json_wrapper metaData(std::string key) const = 0;
    virtual vorn::json_wrapper metaData() const = 0;
    virtual void setMetaData(vorn::json_wrapper value) = 0;
    // Kept for its place in the interface; does nothing.
    virtual void reserved() = 0;
    virtual bool isMultiMaterial() const = 0;
    virtual const std::vector<MaterialId>& subMaterialIds() const = 0;

protected:
    IMaterialDescriptor() = default;
    IMaterialDescriptor(const IMaterialDescriptor&) = default;
    IMaterialDescriptor& operator=(const IMaterialDescriptor&) = default;

    MaterialId id_;
};

class NSG_EXPORT NMaterialDescriptor : public IMaterialDescriptor {
public:
    explicit NMaterialDescriptor(std::vector<MaterialId> subMaterialIds = {});
    ~NMaterialDescriptor() override;

    void setId(MaterialId id) { id_ = id; }

    bool hasInfo(const std::string& key) const override;
    const QMap<std::string, std::string>& infos() const override { return infos_; }
    QMap<std::string, std::string>& infos() override { return infos_; }
    void setInfo(const std::string& key, const std::string& value) override;
    void setInfo(int infoId, const std::string& value) override;
    std::string info(const std::string& key) const override;
    std::string info(int infoId) const override;
    void removeInfo(const std::string& key) override;
    void removeInfo(int infoId) override;
    void removeMetaData(std::string key) override;
    void setMetaData(std::string key, vorn::json_wrapper value) override;
    vorn::json_wrapper metaData(std::string key) const override;
    vorn::json_wrapper metaData() const override;
    void setMetaData(vorn::json_wrapper value) override;
    void reserved() override;
    bool isMultiMaterial() const override { return !subMaterialIds_.empty(); }
    const std::vector<MaterialId>& subMaterialIds() const override { return subMaterialIds_; }

private:
    QMap<std::string, std::string> infos_;
    std::vector<MaterialId> subMaterialIds_;
    vorn::json_wrapper metaData_;
};

}  // namespace nsg
