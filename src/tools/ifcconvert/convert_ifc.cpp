#include "convert_ifc.h"

#include <cstdio>
#include <memory>
#include <set>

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

QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A product as the user finds it in the model: type, name and GlobalId.
QString product_text(const ifc_sdk::ObjectId& id) {
    const std::string name = entityName(id);
    QString text = utf8(entityTypeName(id));
    if (!name.empty()) text += QStringLiteral(" \"%1\"").arg(utf8(name));
    std::string gid = entityGlobalId(id);
    if (gid == "\xFF") gid = "none";
    return text + QStringLiteral(" (GlobalId %1)").arg(utf8(gid));
}

// An item by its number, type and line.
QString item_text(const ifc_sdk::ObjectId& id) {
    QString text = QStringLiteral("#%1 (%2").arg(id.handle).arg(utf8(entityTypeName(id)));
    if (id.file && id.file->line(id) > 0) text += QStringLiteral(", line %1").arg(id.file->line(id));
    return text + QLatin1Char(')');
}

bool is_three_dimensional(const ifc_sdk::File& file, const ifc_sdk::ObjectId& context) {
    long long dimension = 0;
    return file.integer(context, "CoordinateSpaceDimension", dimension) && dimension == 3;
}

}  // namespace

std::vector<ifc_sdk::ObjectId> select_contexts(const ifc_sdk::File& file,
                                               const std::vector<ifc_sdk::ObjectId>& extent) {
    std::vector<ifc_sdk::ObjectId> selection;
    bool any_model = false;
    for (const ifc_sdk::ObjectId& context : extent) {
        if (context.isNull()) continue;
        std::string type;
        if (!file.text(context, "ContextType", type)) continue;
        if (type == "Model") {
            selection.push_back(context);
            any_model = true;
        }
        std::vector<ifc_sdk::ObjectId> subs;
        if (!file.idList(context, "HasSubContexts", subs)) continue;
        for (const ifc_sdk::ObjectId& sub : subs) {
            std::string identifier;
            if (file.text(sub, "ContextIdentifier", identifier) && identifier == "Body")
                selection.push_back(sub);
        }
    }
    if (any_model) return selection;
    selection.clear();
    for (const ifc_sdk::ObjectId& context : extent) {
        if (context.isNull() || !is_three_dimensional(file, context)) continue;
        selection.push_back(context);
        std::vector<ifc_sdk::ObjectId> subs;
        if (!file.idList(context, "HasSubContexts", subs)) continue;
        for (const ifc_sdk::ObjectId& sub : subs) {
            std::string identifier;
            if (file.text(sub, "ContextIdentifier", identifier) &&
                QString::fromStdString(identifier).compare(QLatin1String("Body"), Qt::CaseInsensitive) == 0)
                selection.push_back(sub);
        }
    }
    return selection;
}

QStringList note_texts(const std::vector<ifc_sdk::DrawNote>& notes, std::size_t limit) {
    QStringList lines;
    std::set<QString> seen;
    std::size_t left_out = 0;
    const auto add = [&](const QString& line) {
        if (!seen.insert(line).second) return;
        if (static_cast<std::size_t>(lines.size()) < limit)
            lines << line;
        else
            ++left_out;
    };
    QStringList empty_products;
    for (const ifc_sdk::DrawNote& n : notes) {
        switch (n.kind) {
            case ifc_sdk::DrawNote::cut_failed:
                add(QStringLiteral("Opening %1 is not cut into %2: %3.")
                        .arg(product_text(n.about), product_text(n.product), utf8(n.reason)));
                break;
            case ifc_sdk::DrawNote::item_skipped:
                add(n.about.isNull()
                        ? QStringLiteral("%1 is left out: %2.").arg(product_text(n.product), utf8(n.reason))
                        : QStringLiteral("Part of %1 is left out, item %2: %3.")
                              .arg(product_text(n.product), item_text(n.about), utf8(n.reason)));
                break;
            case ifc_sdk::DrawNote::no_geometry:
                empty_products << product_text(n.product);
                break;
        }
    }
    if (!empty_products.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(empty_products.size(), 10);
        QString line = QStringLiteral("%1 product(s) came out without geometry: %2")
                           .arg(empty_products.size())
                           .arg(empty_products.mid(0, shown).join(QStringLiteral(", ")));
        if (shown < empty_products.size())
            line += QStringLiteral(" and %1 more").arg(empty_products.size() - shown);
        add(line + QLatin1Char('.'));
    }
    if (left_out > 0) lines << QStringLiteral("... and %1 more notes.").arg(left_out);
    return lines;
}

QString design_value_text(const ReflectanceSummary& summary) {
    if (summary.design == 0) return {};
    return QStringLiteral(
               "%1 of %2 surfaces state no reflectance and take design values (floors and slab tops "
               "0.2, walls 0.5, ceilings and the undersides of slabs and roofs 0.7, roofs 0.2, the site "
               "0.2, furniture and frames 0.5).")
        .arg(summary.design)
        .arg(summary.surfaces);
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
        auto collector = std::make_shared<IfcGeometryCollector>();
        {
            const int composed = file->composeEntities();
            if (composed == ifc_sdk::eFileInternalError || composed == ifc_sdk::eNullPtr) {
                const auto& problems = file->readProblems();
                throw ifc_sdk::Error(composed, ifc_sdk::describe(composed),
                                     problems.empty() ? std::string() : problems.front());
            }
            for (const std::string& p : file->readProblems())
                result.warnings << QStringLiteral("Damaged, left out: %1").arg(utf8(p));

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
        }
        result.warnings << note_texts(collector->notes());
        // A file that drew nothing is no model to import: the notes say why.
        const bool drawn = !collector->records().empty();
        if (!drawn) {
            result.status = 1;
            result.message = QStringLiteral("Error loading file: no product of the model could be drawn");
        }
        if (const QString design =
                design_value_text(reflectance_summary(collector->records(), collector->styles()));
            !design.isEmpty())
            result.warnings << design;
        if (drawn) output.write(collector->records(), collector->styles());
        collector.reset();
        file.reset();
    } catch (const ifc_sdk::Error& e) {
        result.status = 1;
        result.warnings.clear();
        if (e.code() == ifc_sdk::eInvalidFileVersion) {
            // The schema by name: the user then knows which export to ask for.
            result.message = bounded_message("Error loading file: Unsupported file version" +
                                             (e.detail().empty() ? std::string() : " (" + e.detail() + ")") +
                                             "; IFC2X3 and IFC4 files can be read");
        } else {
            result.message = bounded_message("Error loading file: " + e.description() +
                                             (e.detail().empty() ? std::string() : " (" + e.detail() + ")"));
        }
    } catch (const OutputError& e) {
        result.status = 1;
        result.warnings.clear();
        // The model was read: what failed is the writing, and the message says so with its reason.
        result.message = bounded_message(e.what());
    } catch (const std::bad_alloc&) {
        result.status = 1;
        result.warnings.clear();
        result.message = QStringLiteral("Error loading file: the model needs more memory than there is");
    } catch (...) {
        result.status = 1;
        result.warnings.clear();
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
