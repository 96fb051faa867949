#pragma once
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace LorvinCommands {

// The optional parts of the program (dialogs, panels, the assistant, the FTP client, ...) as typed
// services. A feature that offers something to others declares an interface in its own header and
// provides an object of it here; a feature that needs it asks for it and gets null while nobody
// provides it, a state it must handle (an action whose service is missing stays disabled or says so).
//
//     services.Provide<IColourPicker>(std::make_shared<TColourPickerService>(...));
//     if (IColourPicker* picker = services.Get<IColourPicker>()) picker->Show(...);
class TServices {
public:
    template <typename T> void Provide(std::shared_ptr<T> service) {
        m_items[std::type_index(typeid(T))] = std::static_pointer_cast<void>(std::move(service));
    }
    template <typename T> void Withdraw() { m_items.erase(std::type_index(typeid(T))); }
    template <typename T> T* Get() const {
        auto it = m_items.find(std::type_index(typeid(T)));
        return it == m_items.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <typename T> bool Has() const { return Get<T>() != nullptr; }
    // The object provided for T, shared (a test keeps the one it replaces to put it back).
    template <typename T> std::shared_ptr<T> Shared() const {
        auto it = m_items.find(std::type_index(typeid(T)));
        return it == m_items.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    // Drops every service (the program's end, or a test's tear-down), newest last.
    void Clear() { m_items.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_items;
};

// The services of the program as a whole, for the parts that work without a main window (the error
// log, the file helpers, the deletion jobs). Each asks for its interface and, while nobody provides
// one, does what the interface's comment names as its default; the main window provides the window
// side when it is made, a test provides its own answers.
TServices& ProgramServices();

} // namespace LorvinCommands
