/*
 * Stores a material's information texts and meta-data document in memory. The int-keyed methods
 * translate their id through cmfKeyNames and forward to the text-keyed ones, so both forms reach
 * the same entries. The document starts out null and becomes an object on the first keyed change.
 */
#include "NsgMaterialDescriptor.h"

#include "NsgCMF.h"

namespace nsg {

IMaterialDescriptor::~IMaterialDescriptor() = default;

MaterialId IMaterialDescriptor::id() const {
    return id_;
}

NMaterialDescriptor::NMaterialDescriptor(std::vector<MaterialId> subMaterialIds)
    : subMaterialIds_(std::move(subMaterialIds)) {}

NMaterialDescriptor::~NMaterialDescriptor() = default;

bool NMaterialDescriptor::hasInfo(const std::string& key) const {
    return infos_.contains(key);
}

void NMaterialDescriptor::setInfo(const std::string& key, const std::string& value) {
    if (key.empty()) return;
    infos_.insert(key, value);
}

void NMaterialDescriptor::setInfo(int infoId, const std::string& value) {
    setInfo(cmfKeyNames.at(infoId), value);
}

// A missing key gives an empty string; hasInfo tells it from a stored empty text.
std::string NMaterialDescriptor::info(const std::string& key) const {
    return infos_.value(key);
}

std::string NMaterialDescriptor::info(int infoId) const {
    return info(cmfKeyNames.at(infoId));
}

void NMaterialDescriptor::removeInfo(const std::string& key) {
    infos_.remove(key);
}

void NMaterialDescriptor::removeInfo(int infoId) {
    removeInfo(cmfKeyNames.at(infoId));
}

// Even removing from a null document leaves an empty object behind.
void NMaterialDescriptor::removeMetaData(std::string key) {
    if (metaData_.isNull()) metaData_ = vorn::json_wrapper::makeObject();
    metaData_.remove(key);
}

void NMaterialDescriptor::setMetaData(std::string key, vorn::json_wrapper value) {
    if (metaData_.isNull()) metaData_ = vorn::json_wrapper::makeObject();
    metaData_.set(key, value);  // replaces an existing member; nothing on a non-object document
}

// The check comes first so that at() is only asked for a member that exists; otherwise the result
// is a null document.
vorn::json_wrapper NMaterialDescriptor::metaData(std::string key) const {
    if (!metaData_.contains(key)) return vorn::json_wrapper();
    return vorn::json_wrapper(metaData_.value().at(key));
}

vorn::json_wrapper NMaterialDescriptor::metaData() const {
    return metaData_;
}

// Replaces the whole document, including members set by key before.
void NMaterialDescriptor::setMetaData(vorn::json_wrapper value) {
    metaData_ = std::move(value);
}

void NMaterialDescriptor::reserved() {}

}  // namespace nsg
