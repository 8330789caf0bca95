#include "convert_ifc.h"

#include <cstdio>
#include <memory>

#include "services.h"
#include "vectorization.h"

namespace ifc_convert {

namespace {

// Modules linked into the program, registered before anything else.
const std::vector<std::string> static_modules = {
    "sdai", "IfcCore.so", "IFC2X3.txexp", "IFC4.txexp", "IfcGeom.so", "IfcFacetModeler", "IfcBrepBuilder"};

void quiet_assert(const char*, const char*, int) {}

// Messages are cut to what a 1024-byte buffer holds.
QString bounded_message(const std::string& text) {
    std::string cut = text.substr(0, 1023);
    return QString::fromUtf8(cut.data(), static_cast<qsizetype>(cut.size()));
}

}  // namespace

std::vector<ifc_sdk::ObjectId> select_contexts(const ifc_sdk::File& file,
                                               const std::vector<ifc_sdk::ObjectId>& extent) {
    std::vector<ifc_sdk::ObjectId> selection;
    for (const ifc_sdk::ObjectId& context : extent) {
        if (context.isNull()) continue;
        std::string type;
        if (!file.text(context, "ContextType", type)) continue;
        if (type == "Model") selection.push_back(context);
        std::vector<ifc_sdk::ObjectId> subs;
        if (!file.idList(context, "HasSubContexts", subs)) continue;
        for (const ifc_sdk::ObjectId& sub : subs) {
            std::string identifier;
            if (file.text(sub, "ContextIdentifier", identifier) && identifier == "Body")
                selection.push_back(sub);
        }
    }
    return selection;
}

ConversionResult convert_ifc(const std::string& input, IfcOutput& output) {
    ifc_sdk::registerStaticModules(static_modules);
    ConversionResult result;
    MyServices services;
    ifc_sdk::setAssertHandler(&quiet_assert);
    ifc_sdk::initialize(services);
    ifc_sdk::initModule("TD_DbRoot.so");
    ifc_sdk::initModule("TD_Gs.so");
    ifc_sdk::initModule("IfcCore.so");
    ifc_sdk::initModule("IfcGeom.so");
    ifc_sdk::initModule("IfcFacetModeler");
    ifc_sdk::initModule("IfcBrepBuilder");
    try {
        std::unique_ptr<ifc_sdk::File> file = services.createDatabase(0);
        if (file->readFile(input) != ifc_sdk::eOk) throw ifc_sdk::Error(ifc_sdk::eCantOpenFile);
        const int composed = file->composeEntities();
        if (composed == ifc_sdk::eFileInternalError || composed == ifc_sdk::eNullPtr)
            throw ifc_sdk::Error(composed);

        auto collector = std::make_shared<IfcGeometryCollector>();
        std::unique_ptr<GsSimpleDevice> device = GsSimpleDevice::createObject(collector);
        // Display settings: they change nothing of the OBJ file.
        device->display().setBackground(0x0F0F0F);
        device->display().setLogicalPalette(ifc_sdk::whiteBackgroundPalette(), 256);
        ifc_sdk::Display& view = device->view().display();
        view.setRenderMode(4);
        view.setCamera({1, 1, 1}, {0, 0, 0}, {0, 0, 1}, 1000, 1000, true);

        const auto extent = file->extent("IfcGeometricRepresentationContext");
        if (!extent) throw ifc_sdk::Error(ifc_sdk::eNullPtr);
        if (file->setContextSelection(select_contexts(*file, *extent)) != 0)
            throw ifc_sdk::Error(ifc_sdk::eContextSelectionFailed);

        view.setOutputRect(0, 0, 1000, 1000);
        view.zoomExtents(1.02);
        device->update(*file);
        collector->removeEmptyRecords();
        output.write(collector->records());
        device.reset();
        file.reset();
    } catch (const ifc_sdk::Error& e) {
        result.status = 1;
        result.message = e.code() == ifc_sdk::eInvalidFileVersion
                             ? QStringLiteral("Error loading file: Unsupported file version")
                             : bounded_message("Error loading file: " + e.description());
    } catch (const OutputError& e) {
        result.status = 1;
        result.message = bounded_message(std::string("Error loading file: ") + e.what());
    } catch (...) {
        result.status = 1;
        result.message = QStringLiteral("Unexpected error.");
    }
    ifc_sdk::uninitModule("IfcBrepBuilder");
    ifc_sdk::uninitModule("IfcFacetModeler");
    ifc_sdk::uninitModule("IfcGeom.so");
    ifc_sdk::uninitModule("IfcCore.so");
    ifc_sdk::uninitModule("TD_Gs.so");
    ifc_sdk::uninitModule("TD_DbRoot.so");
    ifc_sdk::uninitialize();
    std::fflush(stdout);
    return result;
}

}  // namespace ifc_convert
