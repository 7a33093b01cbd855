$ Kinemorph localised string file: English interface.
$ One entry a line: number=text. A text may be enclosed in double quotes
$ and may hold \n for a line break. Lines starting with $ are comments.
$ Texts shown with an argument hold %s where the argument goes.

1=Distance
2=The name must not be empty.
19=Cannot read the file %s.
20=Error while reading the file %s.
21=The variable %s (%s) does not fit the open model and is removed.
22=The variable %s (%s) does not fit the open model. Remove it?
23=The variable %s refers to %s, which the open model does not have.

$ Messages of the model text reader and of element names and data.
272=Error %s
274=Cannot create the folder or the file %s.
275=The model %s has errors; see the check protocol.
276=Error in the element data: %s
277=Invalid reference to an element: %s
278=The element %s cannot be found.
279=The element %s cannot be created.
280=The element %s cannot be deleted.
281=Invalid list of elements: %s
282=A fictitious joint cannot be used in a model with linear equations.
283=Invalid data in the file %s.
284=Error while writing the file %s.
285=Error in the equations library: %s
286=%s is not a number.
287=A name must not contain double quotes: %s
289=Error in the model text (code 5): %s
290=Error in the model text (code 6): %s
291=Error in the model text (code 7): %s
292=Error in the model text (code 8): %s
293=Error in the model text (code 9): %s
294=Error in the model text (code 10): %s
295=Error in the model text (code 11): %s
296="Error in the expression %s: "
297=Error in the model text (code 13): %s
298=Invalid name: %s
299=Invalid body name: %s
300=Invalid joint name: %s
301=Invalid force element name: %s
302=Invalid subsystem name: %s
303=The name %s is already used by another element.
304=Invalid identifier name: %s
317=Invalid value in the statement: %s
318=Reserved word or invalid name: %s
319=Unknown statement or parameter: %s
320=Error in the statement: %s
912=Error while assembling the model %s.
944=Mate
946=Component
10445=Error in the model data (code 800): %s
40458=The external sub-model %s cannot be found or read.
110317=Error in the model data (code 700): %s

$ Messages of simulation runs.
189=%s is not a valid number.
220=Error in the equations library function %s.
221=Error while computing the model %s.
222=Internal error of the simulation model: %s
354=Simulation error 1001: %s
355=Invalid body or subsystem number: %s
356=Invalid number in the computation of %s.
357=Simulation error 1004: %s
360=The number of independent coordinates does not match the number of degrees of freedom.
361=The constraints cannot be satisfied: the iteration diverges.
362=The constraint matrix has a wrong size and is allocated anew.
363=The Jacobian matrix is singular: the linear system cannot be solved.
364=The iteration did not converge within the allowed number of iterations. Stop it?
369=The equations of motion cannot be solved at this step.
370=Error in the element %s.
371=The integration step fell below its minimum. The simulation stops.
372=Simulation error 54: the initial conditions cannot be computed.
373=The initial constraints are not satisfied.
375=Simulation error 166: %s
376=Simulation error 164: %s
377=Simulation error 163: %s
378=Cannot open the file %s.
379=Simulation error 56: the initial velocities cannot be computed.
380=Simulation error 45: the equations library does not match the model.
381=Simulation error 100: %s
382=Simulation error 101: %s
383=Simulation error 102: %s
384=The simulation was stopped.
387=Unknown simulation error.
388=Cannot read the file %s, or its time is out of range.
389=Cannot create the file %s.
390=Simulation error 160: %s
391=Simulation error 161: %s
392=The mass matrix cannot be decomposed. The model may be degenerate in this position.
393=The constraint equations are singular: the model has redundant constraints.
394=Simulation error 60: the constraint equations cannot be solved.
395=Simulation error 61: the constraint reactions cannot be computed.
396=Simulation error 43: not enough memory for the solver.
398=Cannot write the file %s.
399=Simulation error 20: the step cannot be repeated.
400=Simulation error 53: the model has no degrees of freedom.
401=Simulation error 57: at time %s a coordinate, a velocity or an acceleration is no longer a finite number. The results end with the last finite state.
415=Simulation error 22: the equations library cannot be loaded.
462=Cannot save the file %s.
812=Simulation error 1005: %s
816=The computation of forces failed.
1402=The file %s belongs to another model. Delete it?
1457=Simulation error 1006: %s
1880=The mass matrix cannot be decomposed at the start of the simulation. Check the bodies without mass or inertia and the redundant constraints.
2010=Simulation error 169: %s
2162=The contact computation did not finish
2280=Simulation error 580: %s
2281=Simulation error 581: %s
2287=Simulation error 583: %s
2288=Simulation error 582: %s
2391=Simulation error 584: %s
60036=Simulation error 2001: %s

$ Persistent elements.
1821=Error while reading the model text.

$ Start-up and messages.
439="Kinemorph reads and writes numbers with '.' as the decimal separator and a blank as the thousands separator, and your regional settings differ.\nUse these separators in Kinemorph? Your system's regional settings are not changed."
440=Do not ask again
871=Error:
872=Warning:

$ The manuals of the help menu.
1142=Introduction
1143=Data input program
1144=Simulation program
1145=Experiments (parameter studies)
1146=Railway vehicle dynamics
1147=Linear analysis
1148=Finite-element flexible bodies
1149=Road vehicles
1150=Durability
1151=Trains
1152=Monorail trains
1153=Magnetic levitation vehicles
1154=Tracked vehicles
1155=Co-simulation
1156=Pneumatic systems
1157=Identifiers and expressions
1158=Graph windows
1159=Animation windows
1160=Examples
1215=User libraries
1480=Ballast
1512=Track irregularities
1536=Tires
1537=Road profiles
1573=Bushings
1574=Gears
1575=Cams
1740=CAD import
1741=Adams model import
1742=Export to Excel and Word
1743=Generated equations code
1744=Parallel computation
1798=Component libraries
1801=Curves and tables
1968=Air springs
2026=Magnetic levitation
2054=Bearings
2060=Contact forces
2183=Frequently asked questions
2271=Particle systems
2300=What's new
110241=Flexible bodies (ANCF)
130001=Drill strings
$ File kinds, file dialogs and expression messages
497=Fixed coordinates
498=Rail profiles
501=Spectra
502=Track irregularities
503=Frequency response files
504=Wheel-rail contact files
505=Calculator files
506=Import files
507=Output tables
520=The file already exists. Overwrite it?
521=The file is not of the expected kind.
522=Choose a file in the model's folder.
523=Initial conditions
524=Configuration files
525=Identifier files
526=Variable lists
527=Graph variable files
528=Result files
886=Text files
896=Magnetic force files
898=Unknown name:
913=Solver settings
1115=Irregularity files
1122=Track files
1200=Subsystem files
1204=XML files
1207=Excitation files
1561=Co-simulation files
1562=MATLAB files
1952=Finish conditions
2088=Initial constraint files
2388=Pneumatic systems
2395=Compressors
2433=Report files
2445=Air spring tables
2446=Height-control valves
10010=Wellpath files
10176=Road profiles
20250=Table files
20251=Graph settings
70041=Soil parameter files
100025=Train files
110114=Durability files
110116=Diagram files
110315=Time-history files
190004=Contour files
$ Curve segment kinds
529=Line
530=Spline
531=B-spline
532=Circle
533=Spline (first kind)

$ Solvers: the eigen solver's progress, the sparse direct solver, matrix files.
1977=Reduction to tridiagonal form
1978=QR iterations of the Hessenberg matrix
1979=Eigenvectors
1980=Inverse iteration
1981=Eigenvectors computed
1982=Eigenvalues and eigenvectors
1983=QR iterations
1984=Eigenvectors by inverse iteration
3006=The sparse solver library
3007=was not found.
3008=cannot be loaded.
3009=The entry
3010=is missing in the library
3012=Not enough memory for the coordinate arrays of the sparse matrix.
40022=Cannot create the file %s.
$ Built-in expression functions: argument checks of calls.
1460=Wrong number of arguments of the function %s.
1461=Wrong argument of the function %s: %s

$ Expression checks: constant expressions, the interpreter and model variables.
212=A reserved word or a name beginning with '_' cannot stand in a constant expression: %s
213=The time t cannot stand in a constant expression: %s
214=Neither a number nor a valid name: %s
215=Invalid number (an exponent must be an integer from -100 to 100): %s
216=Brackets and functions cannot stand in a constant expression: %s
217=A term is missing or has two signs: %s
218=Operator or character out of place: %s
219=A constant expression cannot divide: %s
321=zero raised to a negative power
322=logarithm of a number not above 0, or a negative number raised to a power that is not a whole number
323=the call of a built-in function is not valid here
324=more closing than opening brackets
325=invalid number
326=syntax error
327=a reserved word used as a name
328=reference to the identifier itself or to an identifier below it
329=unknown function
$ Identifier windows: the identifier dialog, the list window, its pages and files.
27=Identifiers of the same name
257=Insert an identifier
288=New identifier
330=The name may hold only Latin letters, digits and '_', and must not begin with a digit.
331=There is an identifier named %s already.
332=%s is a reserved word or begins with '_'.
337=New tab
338=Rename the tab
339="The identifier %s cannot be deleted: it is used by\n%s"
340=Delete the identifier %s?
341=The identifier %s cannot be deleted.
343=The identifiers were changed. Save them to a file?
344="The identifier %s is used %s times in the elements of the model:\n%s\nReplace it by its value?"
345="%s was replaced by %s in %s places:\n%s"
346=Delete the tab %s?
368=New tab
408=Comment
411=The value is not a number.
428=Subsystem
697=Identifiers
736=Identifier
737=The name %s appears more than once.
785=Expression
852=Cancel
853=Help
856=Choose the identifiers of the tab
982=There is no tab %s. Create it?
1193=%s is the name of the constant e.
1194=%s is the name of the constant pi.
1339=Constant translation
1340=Translation by a coordinate
1341=Translation in time
1342=Rotation by a coordinate
1343=Rotation in time
1344=Constant rotation
1374=Identifiers
1510=There is a model variable named %s already.
1549=Values of the new identifiers
1595=Calculator
1648=Computed by the program
2037=%s rail irregularity identifiers were added.
2066=Values read
$ End of the identifier windows.
348=no error
349=invalid character or token
350=unknown name
351=a closing bracket is missing
352=square root of a negative number
1383=Identifiers
1384=Unused identifiers
1385=Delete
1386=Not used
1387=Depending on it: %s
1388=The model variable %s cannot stand in this kind of expression.
1508=The model variable %s depends on itself.

$ Model text readers, time functions and model variables.
129=number
248=The function is not defined or its data cannot be read.
347="Error in the model text: "
1509=The expression of the model variable cannot be evaluated.
1525=A model variable given by its derivative must be a general expression of time.
1604=External functions need the symbolic equations of the model.
2017=Circular definition of the model variable %s.

$ Model element framework: two-body elements, placement, undo menu, body trees.
242=The first body is not set.
243=The second body is not set.
244=The first and the second body must be different.
897=This element cannot detect its attachment points automatically.
1131=Add
1132=Delete
1133=Change
1137=Delete the selected elements?
1138=Deleting of several elements
1162=Delete identifiers
1163=Rename identifier
1165=Replace subsystem
1642=All bodies
1707=A file of this kind cannot be appended as a component.
30002=Choose the first body
30003=Choose the second body
30008=Choose the position on the grid
1292=Polygon
1293=Ellipse
1294=Bar
1295=Spring
1296=Ellipsoid
1297=Cylinder
1298=Parametric surface
1299=Profiled body
1300=Z-parametric surface
1301=3D spring
1302=Graphic object
1453=Link
1454=Plate

$ Force elements: law check, caption and result names.
253=The force law is not defined.
311="$ ---------------- Bipolar forces"
407=velocity
475=force
651=Delete the element %s?
661=length

$ Linear, special, spring and air-spring forces.
138=force along %s
139=moment about %s
171=normal force
236=The kind of the special force is not defined.
209=The two directions are not perpendicular.
211=The cam profile is missing or is not a proper profile.
237=A gear axis is zero.
238=The gear ratio is empty or zero.
240=A direction vector is zero.
2040=The magnet axis is zero.
2041=A force or torque identifier does not exist.
2045=The variable %s does not exist.
251=The stiffness matrix is empty.
271=Warning
449=X
450=Y
451=Z
452=modulus
453=vector
454=dynamic ratio
671=First body:
672=Second body:
796=friction force
802=The spring has no stiffness.
970=Results
1114=Both bodies are chosen.
2205=Longitudinal damping
2206=Lateral damping
2208=Polytropic index
2243=Effective area
2244=Initial absolute pressure
2245=Nominal bellow volume
2246=Tank volume
2247=Pipe length
2248=Pipe diameter
2249=Total pressure drop coefficient
2250=Nominal height
2251=Lateral stiffness
2255=Effective area gradient
2256=Orifice diameter
2257=Sonic conductance
2258=Critical pressure ratio
2341=Pipe diameter
30012=Choose the end point on the first body or the second body
30013=Choose the first body, then the end point or the second body
30014=Choose the second body
30019=The end point must lie on the first body %s
30020=Choose the end point on the first body or the second body

$ Graphic elements: mass properties and textures.
61001=The graphic element %s has no volume, surface or wire to integrate: its mass is 0.
61002=The texture file %s of a graphic element cannot be found; the element is drawn without texture.
61003=The texture file %s cannot be read; the element is drawn without texture.
61004=The profiled graphic element %s would have %s vertices, more than the %s allowed: it is not built.

$ Force laws of point tables, limits and user libraries; applied forces.
210=At least %d points are needed.
225=The curve of the force needs at least two points.
252=No force component is given.
988=The curve selector is not an identifier of the model.
997=These branches have too few points:
999=The abscissas of the branch %s do not rise.
1372=The force library is not loaded.
1389=The model has no variable of that name.
1446=A point number is out of range in the branch
1451=The force file cannot be read.
1452=The force file has another number of columns than the components given plus the time.
1459=The length, the stiffness and the exponent of the stop must be given.
1465=Loading
1466=Unloading
1467=Upper branch
1468=Reversal
1469=Lower branch
1481=The library %s (%s) returned an error from %s: status %s. Stop loading it?
1583=The spring curve needs at least two points.
1584=The damper curve needs at least two points.
1585=The spring force must not fall.
1586=The damper force must not fall.
1587=The spring force should rise between all points.
1588=The damper force should rise between all points.
1650=There is no curve in the list.
2202=Return
2203=The branches %s and %s do not meet.

$ Messages of the equations libraries of simulation subsystems.
786=The equations library of the model %s has version %s; version %s of the program cannot use it. Generate the equations of the model again. The model is computed with numeric equations.
2385=The model %s is to be computed with symbolic equations, but its equations library %s cannot be found. Generate and compile the equations of the model. The model is computed with numeric equations.

$ Joints and elementary transformations: checks, names and result captions.
136=Reaction force%s
137=Reaction torque%s
140=Joint force%s
228=Two neighbouring transformations of the joint have the same axis.
239=The type of the elementary transformation is not defined.
246=The type of the joint is not defined.
247=The axis of the elementary transformation is zero.
406=coordinate
660=Coordinates
722=Undefined transformation
967=acceleration
968=Reactions
969=Joint forces
1377=The body %s is fixed to the base by its own joint.
2279=A fictitious joint must be passed from body 1 to body 2.

$ Forms of elementary transformations, time functions and generalized joints.
696=Choose an axis, or enter the vector's components
720=The data of the current type will be lost. Change the type?
1136=Shift
667=Curve of %s points
769=Function of t
885=Schedule
1443=Data file
1550=Time function
1551=The data file cannot be copied into the model folder. The function keeps its file.
1895=s

$ Run control of the integrators.
1139=The user routine of the equations library reported a failure (code %d).

334=no body
1410=The model holds a rail wheelset: it cannot become a simple multibody model.
2390="After %s was renamed these variables have errors:\n%s"

$ Graphic objects: contact suitability; bodies: inertia checks.
262=Body
1501=The graphic object has no graphic elements.
1502=A graphic element of this kind cannot be a polyhedral contact surface.
1503=A graphic element of the graphic object is not convex.
1504=A graphic element of the graphic object is not closed.
1507=A graphic element of the graphic object has faces that are not planar.
258=The mass of the body is zero.
259=The moment of inertia about the %s axis is zero.
90511=The value of %s is not a finite number.
90512=The value of %s is negative; a mass or a moment of inertia cannot be.
270=The body has no graphic object.
241=The body is not in the kinematic tree: no joints connect it to the base body.
971=Angular kinematics
972=Applied forces
973=Reaction forces
974=Inertia forces
811=angular velocity
975=angular acceleration

$ Mate, fictitious and constant-velocity joints: checks.
1282=The mate type does not fit the entities of the mate.
1285=The mate type is not defined.
1286=An entity of the mate is not defined.
1287=The direction of an entity of the mate is zero.
1456=A direction of the constant-velocity joint is zero.

$ Sub-models
233=The element holds no sub-model.
234=The folder of the sub-model %s (element %s) was not found. Look for it?
235=The chosen folder does not hold the sub-model %s. Choose again?
316=Folder of the sub-model
888=The sub-model %s of the element %s cannot be read.

$ Model directory: reading and writing, section headings of the model text.
308=Read the model %s into this model? Its present content is replaced.
309="$ ---------------- Bodies"
310="$ ---------------- Joints"
312="$ ---------------- Linear forces"
313="$ ---------------- Contact forces"
314="$ ---------------- Applied forces"
315="$ ---------------- Subsystems"
793=The model %s was written by version %s of the program; this version reads %s.x. Some data may be lost.
90002="$ ---------------- Collision handlers"
2065=Current
1814=The initial constraints were written for a model with another number of coordinates than %s.

$ Opening a model for simulation and the checks before a run
432=The result file %s exists. Overwrite it?
845=The model could not be opened for simulation.
1398=The model has errors and cannot be simulated. Check it in the model editor.
1532=The model does not suit the parallel Park method. Continue anyway?
1799=Monorail train models are simulated without their special elements.
2284=The pneumatic systems have problems:
10140=Rail-vehicle models are simulated in the rail-vehicle module.

1751=An error occurred while the forces of an element of class %s were computed.
1752=The element: %s.
1937=The sensor %s of %s is not attached to a body; its values are kept.

$ Model verification, name lists, merging and drops.
131=Variable
260=Model
261=Name
263=Joint
264=Linear force
265=Contact force
266=Bipolar force
267=Applied force
268=Special force
269=Subsystem
799=there are no bodies
976=All
1195=Drop the gear pair on a vector or an oriented point: it gives the axis of the first gear.
1196=Then drop it on a vector or an oriented point for the axis of the next gear.
1197=A gear pair can only be dropped on a vector or an oriented point.
1198=The model has no name.
1199=Drop the gear on its body.
1482=External libraries
1518=Scalar torque
1576=Graphic object

$ Identifier macros.
335=Values
821=Macro
824="The macro %s names identifiers that the model no longer has:\n%s\nRemove them from the macro?"
$ Contact force elements: verification of the plane, point-set and cylinder contact data.
229=The normal of the contact plane is zero.
230=The normal of the contact circle is zero.
231=The automatic normal of a close contact needs at least three points.
232=The point contact has no points.
1726=The contact has no axis curve.
1933=The contact has variable radii but no radii curve.

$ Z-surface, point-curve and parametric contact data.
249=The contact surface is not defined.
1500=The graphic object of the Z-surface holds elements that cannot form a surface.
1506=The Z-surface data of the graphic object will be recalculated.
1521=The curve of the contact is not defined.
2096=The model size is %s; polygonal Z-surfaces are taken at size 1.

$ Cell trees of polyhedral Z-surfaces.
915=Please wait...
1539=Building the Z-surface search data of %s...
1564=Saving the Z-surface search data of %s...
1565=Reading the Z-surface search data of %s...

$ Plotted variables.
333=There are no elements of this kind in the model.
1818=Internal message. Type of variable "%s" in unknown or not registered! Look at the VarAgregator file for registration.
458=Results of this model exist already. Overwrite them?
459=Cannot create the file %s.
1815=The variable list %s cannot be read.
1887=The variable %s (%s) does not fit the open model and is ignored.
847=distance
1816=The finish conditions %s cannot be read.
20047=Time
2993=The first finish condition holds already: the run does not start.

$ Main window and model editor.
195=The model %s has been changed. Save the changes?
2142=This model folder is already open.
2386=An unexpected error occurred. Send a report to the support team?
1108=Opening the model...
441=Model editor
565=Kinemorph Lumen
730=Model
699=Subsystems
700=Graphic objects
701=Bodies
702=Joints
703=Bipolar forces
704=Linear forces
705=Contact forces
706=Applied forces
707=Special forces
708=Connections
709=Coordinates
579=Model check protocol

$ 3D views and the animation window.
916=The graphics system cannot draw in this window (no OpenGL pixel format). The 3D view stays empty.
1548=Animation window
1764=Drawing took %s ms.
170101=Copy
170102=Zoom to a rectangle
170103=Show all (F9)
170104=Zoom to a mouse click (Alt+Shift)
170105=Move with the mouse
170106=Zoom in and out with the mouse
170107=Turn with the mouse
170108=Simplified drawing while moving
170109=Pick elements with the mouse
170110=Drawing time
170111=Wire frame
170112=Hidden lines removed
170113=Shaded with edges
170114=Shaded
170115=Perspective
170116=Orientation
170117=Zoom in and out
170118=Turn about X  (X , Shift+X)
170119=Turn about Y  (Y , Shift+Y)
170120=Turn about Z  (Z , Shift+Z)
170121=Undo the view change
170122=Redo the view change
170130=Orientation
170131=Front
170132=Back
170133=Right
170134=Left
170135=Top
170136=Bottom
170137=Isometry XYZ
170138=Isometry YZX
170139=Isometry ZXY
170140=Dimetry
170141=View control
170142=Grid
170143=None
170144=X-Y
170145=Y-Z
170146=X-Z
170147=Rotation style
170148=X style
170149=Y style
170150=Z style
170151=Spherical
170152=Selection style
170153=Bounding box
170154=Outline
170155=Coordinate axes
170156=Smoothing
170157=Perspective
170158=Hidden lines removed
170159=Simplified moving
170160=Background colour...
170161=Window parameters...
170162=Copy to the clipboard
170163=Save to a file
170164=Front
170165=Back
170166=Right
170167=Left
170168=Top
170169=Bottom
170170=Isometry XYZ
170171=Isometry YZX
170172=Isometry ZXY
170173=Dimetry
170174=View control
170175=Play / pause
170176=t = %s s
1762=Files of this kind cannot be opened: %s
552=Calculator
553=The expression is correct.
662=time
664=parameter
992=Points
1462=Standard functions
1463=Functions of variables
1464=Oriented points
1545=Expression editing
40260=Variables
10021=Curve
