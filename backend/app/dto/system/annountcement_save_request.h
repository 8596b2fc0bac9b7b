#pragma once
// Bodies of the announcement create and update routes, and the values the two transactions store.

#include "app/model/system/sys_annountcement.h"
#include "framework/record/record.h"

namespace dto {

struct CreateAnnountcementRequest : model::AnnountcementText,
                                    model::AnnountcementKind,
                                    model::AnnountcementRecipients {};
BOOST_DESCRIBE_STRUCT(CreateAnnountcementRequest,
                      (model::AnnountcementText, model::AnnountcementKind,
                       model::AnnountcementRecipients),
                      ())

struct UpdateAnnountcementRequest : model::AnnountcementKey,
                                    model::AnnountcementText,
                                    model::AnnountcementKind,
                                    model::AnnountcementRecipients {};
BOOST_DESCRIBE_STRUCT(UpdateAnnountcementRequest,
                      (model::AnnountcementKey, model::AnnountcementText, model::AnnountcementKind,
                       model::AnnountcementRecipients),
                      ())

// Not bound from requests: filled by the handlers for the create and update transactions, which
// stamp the times themselves.
struct SaveAnnountcement : model::AnnountcementKey,
                           model::AnnountcementFields,
                           model::AnnountcementRecipients,
                           model::AnnountcementAuthors {};
BOOST_DESCRIBE_STRUCT(SaveAnnountcement,
                      (model::AnnountcementKey, model::AnnountcementFields,
                       model::AnnountcementRecipients, model::AnnountcementAuthors),
                      ())

}  // namespace dto
