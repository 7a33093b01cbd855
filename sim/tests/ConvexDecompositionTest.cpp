// Convex decomposition of contact polyhedra.
