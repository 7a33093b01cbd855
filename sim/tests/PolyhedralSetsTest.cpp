// Primitive sets of the polyhedral contact.
