#pragma once

#include "runtime/display/DisplayObject.h"

#include <string>

namespace tulvaro {

class TextField : public DisplayObject {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    explicit TextField(std::string className = "TextField", std::string text = {})
        : DisplayObject(std::move(className)), text_(std::move(text)) {}

public:
    const std::string& text() const { return text_; }
    void setText(std::string text) {
        if (text == text_)
            return;
        text_ = std::move(text);
        screenChanged();
    }

private:
    std::string text_;
};

} // namespace tulvaro
