/*
 * Exercises the display tree: order and lookup of children, moving, removal, visibility, and what
 * becomes of objects when their parent or the runtime goes. Containers share ownership of their
 * children, while a child's link to its parent is cleared when the child is removed or the parent
 * destroyed. An object has a stage as long as its chain of parents leads there. Tests on the
 * fixture get a Runtime from it, and the test of the Runtime's lifetime makes its own.
 */
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/platform/Runtime.h"
#include "tests/support/Box.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulvaro;

namespace {

using test::Box;
using test::box;

// Lists names from the lowest child to the topmost, as in "a,c,b", so one comparison checks both
// which children there are and their order.
std::string childNames(const DisplayObjectContainer& container) {
    std::string out;
    for (const auto& child : container.children())
        out += (out.empty() ? "" : ",") + child->name();
    return out;
}

// GoogleTest builds a new fixture for each test and destroys it afterwards, which fits the rule
// that one Runtime may exist at a time.
class DisplayTree : public ::testing::Test {
protected:
    Runtime runtime;
    // Has to come after runtime: members are initialised in the order of their declaration.
    Stage& stage = runtime.stage();
};

TEST_F(DisplayTree, ChildrenKeepTheirOrderAndAreFoundByName) {
    auto root = box("root");
    auto a = box("a");
    auto b = box("b");
    auto c = box("c");
    root->addChild(a);
    root->addChild(b);
    root->addChildAt(c, 1);
    EXPECT_EQ(childNames(*root), "a,c,b");
    // An index past the end adds on top.
    auto d = box("d");
    root->addChildAt(d, 99);
    EXPECT_EQ(childNames(*root), "a,c,b,d");

    EXPECT_EQ(root->childByName("c"), c);
    EXPECT_EQ(root->childByName<Box>("b"), b);
    // The name matches but the type does not, which gives null just as a missing name does.
    EXPECT_EQ(root->childByName<TextField>("b"), nullptr);
    EXPECT_EQ(root->childByName("missing"), nullptr);
    // Only direct children are looked up.
    a->addChild(box("inner"));
    EXPECT_EQ(root->childByName("inner"), nullptr);

    // With two of one name the lowest is found.
    auto twin = box("a");
    root->addChild(twin);
    EXPECT_EQ(root->childByName("a"), a);

    EXPECT_TRUE(root->removeChild(c.get()));
    // The result tells whether the object was a child, so removing it again returns false.
    EXPECT_FALSE(root->removeChild(c.get()));
    EXPECT_EQ(childNames(*root), "a,b,d,a");
}

TEST_F(DisplayTree, AddingAChildThatHasAParentMovesIt) {
    struct Case {
        const char* what;
        bool toSameParent;
        std::size_t index;
        const char* expectFrom;
        const char* expectTo;
    };
    // The first container holds a,b,c, the second x, and b is moved. Index 0 in the second leaves
    // a,c and gives b,x. Index 0 in its own container gives b,a,c: b leaves its old place and does
    // not stand there twice.
    const Case cases[] = {
        {"to another container, on top", false, 99, "a,c", "x,b"},
        {"to another container, at the bottom", false, 0, "a,c", "b,x"},
        {"within its container, on top", true, 99, "a,c,b", "x"},
        {"within its container, at the bottom", true, 0, "b,a,c", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto from = box("from");
        auto to = box("to");
        from->addChild(box("a"));
        auto moved = box("b");
        from->addChild(moved);
        from->addChild(box("c"));
        to->addChild(box("x"));

        (c.toSameParent ? from : to)->addChildAt(moved, c.index);
        EXPECT_EQ(childNames(*from), c.expectFrom);
        EXPECT_EQ(childNames(*to), c.expectTo);
        EXPECT_EQ(moved->parent(), c.toSameParent ? from.get() : to.get());
    }
}

TEST_F(DisplayTree, AContainerCannotBePutInsideItself) {
    auto outer = box("outer");
    auto inner = box("inner");
    outer->addChild(inner);
    stage.addChild(outer);

    // Neither call may change anything. Putting outer under inner would close a ring in which a
    // walk up the parents never reaches a root.
    inner->addChild(outer);
    outer->addChild(outer);
    EXPECT_EQ(outer->parent(), &stage);
    EXPECT_EQ(inner->numChildren(), 0u);
    EXPECT_EQ(childNames(*outer), "inner");
    EXPECT_EQ(inner->stage(), &stage);
}

TEST_F(DisplayTree, RemovedObjectsStayValidWhileHeld) {
    auto parent = box("parent");
    auto label = DisplayObject::make<TextField>();
    label->setName("status1");
    parent->addChild(label);
    stage.addChild(parent);
    ASSERT_EQ(label->stage(), &stage);

    // This cuts just the link between the stage and parent. The label keeps its parent but has no
    // stage, since that parent no longer leads to one.
    stage.removeChild(parent.get());
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_EQ(label->stage(), nullptr);
    EXPECT_EQ(label->parent(), parent.get());

    // The former parent goes while code still holds the text: the text stays usable and no
    // longer points at what is gone.
    parent.reset();
    // The stage had already let go of the parent, so the reset above dropped its last owner and
    // destroyed it.
    EXPECT_EQ(label->parent(), nullptr);
    EXPECT_FALSE(label->onStage());
    label->setText("42%");
    EXPECT_EQ(label->text(), "42%");

    // removeChildren lets go of every child the same way.
    auto holder = box("holder");
    auto kept = box("kept");
    holder->addChild(kept);
    holder->addChild(box("dropped"));
    holder->removeChildren();
    EXPECT_EQ(holder->numChildren(), 0u);
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST_F(DisplayTree, StageIsTheRootOfWhatIsOnDisplay) {
    EXPECT_EQ(stage.name(), "stage");
    EXPECT_EQ(stage.parent(), nullptr);
    EXPECT_EQ(stage.stage(), &stage);

    auto outer = box("outer");
    auto inner = box("inner");
    auto leaf = DisplayObject::make<SimpleButton>();
    inner->addChild(leaf);
    outer->addChild(inner);
    // Having parents is not enough: leaf gets a stage once outer, the top of its tree, is added to
    // one.
    EXPECT_EQ(leaf->stage(), nullptr);
    EXPECT_FALSE(outer->contains(&stage));

    stage.addChild(outer);
    EXPECT_EQ(leaf->stage(), &stage);
    EXPECT_TRUE(stage.contains(leaf.get()));
    // An object contains itself, and the search goes down the tree, not up to a container.
    EXPECT_TRUE(outer->contains(outer.get()));
    EXPECT_FALSE(inner->contains(outer.get()));
    EXPECT_EQ(leaf->className(), "SimpleButton");
}

TEST_F(DisplayTree, VisibilityOnDisplayNeedsEveryContainerVisible) {
    struct Case {
        bool outer, inner, leaf, expected;
    };
    // One case with everything visible, then one for each level hidden by itself, so that a level
    // left out of the check would show.
    const Case cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        auto outer = box("outer");
        auto inner = box("inner");
        auto leaf = box("leaf");
        inner->addChild(leaf);
        outer->addChild(inner);
        stage.addChild(outer);
        outer->setVisible(c.outer);
        inner->setVisible(c.inner);
        leaf->setVisible(c.leaf);
        EXPECT_EQ(leaf->visibleOnDisplay(), c.expected) << c.outer << c.inner << c.leaf;
        // Hiding a container leaves its children's own flag alone.
        EXPECT_EQ(leaf->visible(), c.leaf);
        // Leaves the stage empty for the next case.
        stage.removeChild(outer.get());
    }
}

TEST_F(DisplayTree, TextFieldsHoldTheirText) {
    auto field = DisplayObject::make<TextField>("StatusText", "0%");
    EXPECT_EQ(field->className(), "StatusText");
    EXPECT_EQ(field->text(), "0%");
    field->setText("");
    EXPECT_EQ(field->text(), "");
    field->setText("100%");
    EXPECT_EQ(field->text(), "100%");
}

TEST_F(DisplayTree, MovieClipsAreContainers) {
    auto clip = DisplayObject::make<MovieClip>("Strip", 3);
    auto button = DisplayObject::make<SimpleButton>();
    button->setName("dl1");
    clip->addChild(button);
    stage.addChild(clip);
    EXPECT_EQ(clip->childByName<SimpleButton>("dl1"), button);
    EXPECT_EQ(button->stage(), &stage);
    // Frames count from 1, so a new clip of three frames stands on 1.
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_EQ(clip->totalFrames(), 3);
}

TEST(RuntimeLifetime, OneAtATimeAndItsDisplayIsLetGoWhenItEnds) {
    // This is a plain TEST because the fixture's Runtime would already exist here.
    EXPECT_FALSE(Runtime::exists());
    EXPECT_THROW(Runtime::current(), std::logic_error);
    std::shared_ptr<Box> held;
    {
        Runtime runtime;
        // The refused second Runtime must leave the first as the current one, which the next line
        // checks.
        EXPECT_THROW(Runtime second, std::logic_error);
        EXPECT_EQ(&Runtime::current(), &runtime);
        held = box("held");
        runtime.stage().addChild(held);
    }
    // The box outlives its stage because held still owns it, so its parent must be null and not
    // point at the destroyed stage.
    EXPECT_EQ(held->parent(), nullptr);
    EXPECT_FALSE(Runtime::exists());
    Runtime next;
    EXPECT_EQ(&Runtime::current(), &next);
}

} // namespace
