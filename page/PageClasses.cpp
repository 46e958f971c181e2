#include "page/PageClasses.h"

#include "catalogue/Catalogue.h"
#include "page/ContentPage.h"
#include "runtime/platform/ClassRegistry.h"

namespace tulvaro {

void registerPageClasses(ClassRegistry& classes) {
    for (const Section* section : catalogue::sections()) {
        for (const PageRow& row : section->pages) {
            classes.define(std::string(row.className),
                           [section, &row] { return DisplayObject::make<ContentPage>(*section, row); });
        }
    }
}

} // namespace tulvaro
