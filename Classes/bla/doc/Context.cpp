/*
 * Keeps the process-wide context pointer; SetContext replaces it without deleting the old one.
 */
#include "Context.h"

namespace bla {

namespace {
IContext* s_context = nullptr;
}

void SetContext(IContext* context)
{
    s_context = context;
}

IContext* GetContext()
{
    return s_context;
}

}  // namespace bla
