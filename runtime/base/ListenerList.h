#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tulvaro {

// Handlers of one event on one object. A registration is known by (owner, name): registering the
// same pair again keeps the one registration, and removing a pair that is not there does nothing.
//
// Owners are held weakly: a registration whose owner is gone no longer counts, and is dropped.
// What keeps a receiver alive is the operation that will report to it: a probe or a download
// under way holds the lists it reports through (hold()), and with them every owner registered
// there, also those registered while it runs. Ownership thus runs one way only, from what is
// under way to what hears it, and no registration forms a cycle.
template <typename... Args> class ListenerList {
public:
    using Handler = std::function<void(Args...)>;
    // Keeps the owners alive for as long as any copy of it lives.
    using Hold = std::shared_ptr<const void>;

    // Returns false when (owner, name) was registered already; the first registration stays.
    bool add(const std::shared_ptr<void>& owner, std::string name, Handler handler) {
        // A new owner may have the address of one that is gone; the dead entry must not stand in
        // for it.
        dropGone();
        if (contains(owner.get(), name))
            return false;
        entries_.push_back(Entry{owner, owner.get(), std::move(name), std::move(handler), nextSerial_++});
        if (auto held = held_.lock())
            held->push_back(owner);
        return true;
    }

    // The owners registered now, and those registered while the hold lives, are kept alive by it.
    // Holding a list that is held already shares that hold.
    [[nodiscard]] Hold hold() {
        if (auto held = held_.lock())
            return held;
        auto held = std::make_shared<std::vector<std::shared_ptr<void>>>();
        for (const auto& entry : entries_) {
            if (auto owner = entry.owner.lock())
                held->push_back(std::move(owner));
        }
        held_ = held;
        return held;
    }

    // Connects a member function of owner under its fixed name, so the name stands beside the
    // method it names and the registration dies with its owner. Bound arguments come first; the
    // event's arguments follow where the method takes them:
    //   taps().connect(this, "goback", &ContentPage::goback);
    //   taps().connect(this, slotName(SlotRole::LowButtonHandler, k), &ContentPage::clickQuality, k,
    //   Quality::Low);
    template <typename Owner, typename Method, typename... Bound>
    bool connect(Owner* owner, std::string name, Method method, Bound... bound) {
        // The dispatch holds the owner while the handler runs, so the plain pointer is safe.
        std::shared_ptr<Owner> strong(owner->shared_from_this(), owner);
        return add(strong, std::move(name), [owner, method, bound...](Args... args) {
            if constexpr (std::is_invocable_v<Method, Owner*, const Bound&..., Args...>)
                std::invoke(method, owner, bound..., args...);
            else
                std::invoke(method, owner, bound...);
        });
    }

    bool remove(const void* owner, std::string_view name) {
        dropGone();
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.ownerKey == owner && e.name == name; });
        if (it == entries_.end())
            return false;
        entries_.erase(it);
        return true;
    }

    bool contains(const void* owner, std::string_view name) const {
        return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.ownerKey == owner && e.name == name && !e.owner.expired();
        });
    }

    bool empty() const { return size() == 0; }
    std::size_t size() const {
        return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                      [](const Entry& e) { return !e.owner.expired(); }));
    }
    void clear() { entries_.clear(); }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : entries_)
            if (!e.owner.expired())
                out.push_back(e.name);
        return out;
    }

    // Runs the handlers registered now, in the order of registration. A handler may add or remove
    // registrations: one removed before its turn does not run, one added during the dispatch waits
    // for the next one.
    void dispatch(Args... args) {
        std::vector<Entry> snapshot = entries_;
        for (const auto& entry : snapshot) {
            if (!stillRegistered(entry.serial))
                continue;
            auto owner = entry.owner.lock();
            if (!owner) {
                dropSerial(entry.serial);
                continue;
            }
            entry.handler(args...);
        }
    }

private:
    struct Entry {
        std::weak_ptr<void> owner;
        const void* ownerKey = nullptr;
        std::string name;
        Handler handler;
        std::uint64_t serial = 0;
    };

    bool stillRegistered(std::uint64_t serial) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.serial == serial; });
    }
    void dropSerial(std::uint64_t serial) {
        std::erase_if(entries_, [&](const Entry& e) { return e.serial == serial; });
    }
    void dropGone() {
        std::erase_if(entries_, [](const Entry& e) { return e.owner.expired(); });
    }

    std::vector<Entry> entries_;
    std::uint64_t nextSerial_ = 1;
    std::weak_ptr<std::vector<std::shared_ptr<void>>> held_;
};

} // namespace tulvaro
