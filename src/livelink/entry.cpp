// The live link's entry: one shared object per call, holding a scene link and a query object;
// each counts the library's runtime up once, and its destruction counts it down.
#include "link_runtime.h"
#include "live_link.h"
#include "query.h"
#include "scene_link.h"

namespace {

class vornVantor_live_shared : public vornVantorLive {
public:
    vornVantor_live_shared() : link_(new vornScene_api_link), query_(new vornQuery_impl) {}
    ~vornVantor_live_shared() override {
        delete query_;
        delete link_;
        vorn_runtime_exit();
    }
    vornScene_api* scene_link() override { return link_; }
    vornQuery_api* query() override { return query_; }

private:
    vornScene_api_link* link_;
    vornQuery_impl* query_;
};

}  // namespace

extern "C" vornVantorLive* vantor_live_initialize() {
    vorn_runtime_init();
    return new vornVantor_live_shared;
}
