#pragma once

#include "runtime/display/MovieClip.h"

namespace tulvaro {

struct Section;

// The swipe control of a section: the swipe area `aa` and the page strip `bb`, one strip frame
// per page of the section, page p on frame p. An upward swipe shows the next page and a downward
// one the previous; the strip's ends are the only bounds. The pages show and hide `aa`.
class SectionPager : public MovieClip {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    SectionPager(std::string className, const Section& section);

public:
    void swipe(const SwipeEvent& event);
    void slideDown();
    void slideUp();

    const std::shared_ptr<MovieClip>& aa() const { return aa_; }
    const std::shared_ptr<MovieClip>& bb() const { return bb_; }

private:
    void frame1();

    std::shared_ptr<MovieClip> aa_;
    std::shared_ptr<MovieClip> bb_;
};

} // namespace tulvaro
