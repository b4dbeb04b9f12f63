#include "dialog/DialogTemplate.h"
#include "dialog/MenuTemplate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kanapix {
namespace {

// The page finds every caption by name: two things of one name would show
// one caption in both places.
TEST(DialogTemplate, EveryCaptionedThingHasANameOfItsOwn)
{
    std::set<std::string> names;
    for (const ControlTemplate& control : kMainDialogControls) {
        const bool isStatic = control.id == IDC_STATIC;
        EXPECT_EQ(isStatic, *control.staticName != '\0') << control.caption;
        EXPECT_TRUE(names.insert(ControlName(control)).second) << ControlName(control);
    }
    for (const MenuItemTemplate& item : { kMenuCopyPicture, kMenuScale, kMenuTransparent })
        EXPECT_TRUE(names.insert(item.idName).second) << item.idName;
}

} // namespace
} // namespace kanapix
