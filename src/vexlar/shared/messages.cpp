// messages.cpp: see messages.hpp.
#include "vexlar/shared/messages.hpp"

#include <atomic>

#include "vexlar/shared/ownership.hpp"

namespace vx::raise {

namespace {

// The argument tuples of IndexErrors, one per message text, made on first use and kept for the
// process. The IndexError that ends iteration over a vector is raised and caught once per loop;
// made from a kept tuple it is the same exception (IndexError(text)) without decoding the text
// and without the call through the type. Slots are only ever filled, each published by its text,
// so a lookup takes no lock; a thread that finds the table busy or full raises the plain way.
struct KeptArgs {
    static constexpr int capacity = 8;
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    std::atomic<const char*> texts[capacity] = {};
    PyObject* args[capacity] = {};

    PyObject* find(const char* text) noexcept {   // borrowed, or nullptr
        for (int i = 0; i < capacity; ++i) {
            const char* kept = texts[i].load(std::memory_order_acquire);
            if (kept == text) return args[i];
            if (!kept) return add(text);
        }
        return nullptr;
    }
    [[gnu::noinline]] PyObject* add(const char* text) noexcept {
        if (busy.test_and_set(std::memory_order_acquire)) return nullptr;
        PyObject* found = nullptr;
        for (int i = 0; i < capacity && !found; ++i) {
            const char* kept = texts[i].load(std::memory_order_relaxed);
            if (kept == text) {
                found = args[i];
            } else if (!kept) {
                if ((found = Py_BuildValue("(s)", text))) {
                    args[i] = found;
                    texts[i].store(text, std::memory_order_release);
                } else {
                    PyErr_Clear();
                }
                break;
            }
        }
        busy.clear(std::memory_order_release);
        return found;
    }
};
KeptArgs g_index_args;

}  // namespace

void arg_count(const char* func, Count kind, Py_ssize_t expected, Py_ssize_t given) noexcept {
    static const char* const words[] = {"exactly", "at least", "at most"};
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", func,
                 words[static_cast<int>(kind)], expected, expected == 1 ? "" : "s", given);
}

void unexpected_keyword(const char* func, PyObject* name) noexcept {
    PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", func, name);
}

void multiple_values(const char* func, PyObject* name) noexcept {
    PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", func, name);
}

void keywords_not_strings(const char* func) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", func);
}

void needs_argument(const char* func) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() %s", func, "needs an argument");
}

void wrong_receiver(const char* func, PyTypeObject* owner, PyObject* got) noexcept {
    PyErr_Format(PyExc_TypeError, "descriptor '%.200s' for '%.100s' objects doesn't apply to a '%.100s' object",
                 func, owner->tp_name, Py_TYPE(got)->tp_name);
}

void one_argument(const char* func, Py_ssize_t given) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() %s (%zd given)", func, "takes exactly one argument", given);
}

void no_keywords(const char* func) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() %s", func, "takes no keyword arguments");
}

void arg_type(const char* param, const char* expected, PyObject* got) noexcept {
    PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)", param,
                 expected, Py_TYPE(got)->tp_name);
}

void cannot_convert(PyObject* got, PyTypeObject* declared) noexcept {
    PyErr_Format(PyExc_TypeError, "%.1sCannot convert %.200s to %.200s", "", Py_TYPE(got)->tp_name,
                 declared->tp_name);
}

void must_be(const char* expected, PyObject* got) noexcept {
    PyErr_Format(PyExc_TypeError, "must be %.200s, not %.200s", expected, Py_TYPE(got)->tp_name);
}

namespace {
// The conversions' own failures, whose one-line message gains the argument's name in front. Any
// other exception (one a user's __float__ raised, say) keeps its message and gains a note.
bool renamed_in_place(PyObject* exc) noexcept {
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exc));
    if (type != PyExc_TypeError && type != PyExc_ValueError && type != PyExc_OverflowError) return false;
    Ref args = Ref::steal(PyException_GetArgs(exc));
    return args && PyTuple_GET_SIZE(args.get()) == 1 && PyUnicode_Check(PyTuple_GET_ITEM(args.get(), 0));
}
}  // namespace

void in_argument(const char* func, const char* param) noexcept {
    Ref exc = Ref::steal(PyErr_GetRaisedException());
    if (!exc) return;
    // A new exception of the same type with the longer message, carrying the original's
    // traceback (the parser's entry included) and its chained exceptions. The original object
    // is left unchanged: a user's code may hold it.
    Ref replaced;
    if (renamed_in_place(exc.get())) {
        Ref args = Ref::steal(PyException_GetArgs(exc.get()));
        Ref message = Ref::steal(PyUnicode_FromFormat("%s() argument '%s': %U", func, param,
                                                      PyTuple_GET_ITEM(args.get(), 0)));
        replaced = Ref::steal(message ? PyObject_CallOneArg(py(Py_TYPE(exc.get())), message.get()) : nullptr);
        if (replaced) {
            if (Ref tb = Ref::steal(PyException_GetTraceback(exc.get()))) PyException_SetTraceback(replaced.get(), tb.get());
            PyException_SetContext(replaced.get(), PyException_GetContext(exc.get()));
            // Setting a cause also suppresses the context, so only a cause that is there is copied.
            if (PyObject* cause = PyException_GetCause(exc.get())) PyException_SetCause(replaced.get(), cause);
        }
    } else {
        Ref note = Ref::steal(PyUnicode_FromFormat("in %s() argument '%s'", func, param));
        Ref done = Ref::steal(note ? PyObject_CallMethod(exc.get(), "add_note", "O", note.get()) : nullptr);
    }
    // Whatever failed while naming the argument gives way to the original exception.
    PyErr_Clear();
    PyErr_SetRaisedException(replaced ? replaced.release() : exc.release());
}

void needs_window(const char* func) noexcept {
    PyErr_Format(PyExc_RuntimeError, "%.200s() needs an open window", func);
}

void not_implemented(const char* message) noexcept { PyErr_SetString(PyExc_NotImplementedError, message); }

void no_item_deletion(PyObject* self) noexcept {
    PyErr_Format(PyExc_NotImplementedError, "Subscript %.10s not supported by %.200s", "deletion",
                 Py_TYPE(self)->tp_name);
}

void index_error(const char* message) noexcept {
    PyObject* args = g_index_args.find(message);
    if (!args) return PyErr_SetString(PyExc_IndexError, message);
    auto* type = reinterpret_cast<PyTypeObject*>(PyExc_IndexError);
    PyObject* exc = type->tp_new(type, args, nullptr);   // sets args; __init__ would set them again
    if (!exc) return;
    // Raised while another is handled, it carries that one as its context, as `raise` does; a
    // new exception is in no context chain, so no cycle can form.
    if (PyObject* handled = PyErr_GetHandledException()) PyException_SetContext(exc, handled);
    PyErr_SetRaisedException(exc);
}

void value_error(const char* message) noexcept { PyErr_SetString(PyExc_ValueError, message); }

}  // namespace vx::raise
