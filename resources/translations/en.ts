<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message>
        <source>Luminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Illuminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daylight Factor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daylight Autonomy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Useful Daylight Illuminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annual Hourly Illuminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Annual Illuminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainToolBar</name>
    <message>
        <source>Floor/Walls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Roof/Ceiling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location/Weather</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windows/Doors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Surfaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Furniture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Render</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale/Units</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Select view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Plan view options&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Enter a value or drag the blue line in the cross section view to set the view height, which is where the daylight levels will be calculated.&lt;/li&gt;&lt;li&gt;Optionally set a custom simulation area by clicking &quot;Set area&quot; and adjusting the box on the floor plan view. Remove the custom box by clicking &quot;Clear area&quot;.&lt;/li&gt;&lt;li&gt;Optionally add a sensor point file by clicking &quot;Select sensor&quot; and uploading a.csv file. The sensor point file should include the x, y, and z coordinates and the x, y and z directional component of each sensor point, one column for each value and one point per row.Remove the sensor point file by clicking &quot;Clear sensor&quot;.&lt;/li&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Cross section options&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Adjust the cross section view by selecting the horizontal or vertical blue line on the floor plan and moving it to a new position. Check the resulting view in the cross section window.&lt;/li&gt;&lt;li&gt;Optionally add a sensor point file by clicking &quot;Select sensor&quot; and uploading a.csv file. The sensor point file should include the x, y, and z coordinates and the x, y and z directional component of each sensor point, one column for each value and one point per row.Remove the sensor point file by clicking &quot;Clear sensor&quot;.&lt;/li&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Perspective options&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Adjust the camera position by dragging it on the floor plan.&lt;/li&gt;&lt;li&gt;Adjust the camera rotation angle by entering a value or by dragging the anchor point on the floor plan view of the camera.&lt;/li&gt;&lt;li&gt;Adjust the camera tilt by entering a value or by dragging the anchor point on the cross section view of the camera.&lt;/li&gt;&lt;li&gt;Adjust the camera height by dragging it on the cross section or by entering a numerical value.&lt;/li&gt;&lt;li&gt;Adjust the camera focal length by selecting a value from the drop - down menu.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Select a view&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Select between a plan view, a cross section or a perspective view.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Use measure tool to check dimensions of the model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2. Scale model to the right size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. Choose unit type for measure tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Draw floor plan&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Click on any point on the grid to start a new wall.&lt;/li&gt;&lt;li&gt;Move the mouse horizontally or vertically and click on the next corner point of the wall.&lt;/li&gt;&lt;li&gt;Continue until external walls form a closed shape.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Add inner walls&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Click and drag the mouse to create a new inner wall.&lt;/li&gt;&lt;li&gt;Optionally enter a new length, height or thickness.&lt;/li&gt;&lt;li&gt;Select an inner wall and press &quot;Delete&quot; to remove it.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Add custom object&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Click and drag the mouse to create a new custom object.&lt;/li&gt;&lt;li&gt;Enter numerical values to edit its dimensions, height above the ground and rotation angle.&lt;/li&gt;&lt;li&gt;Select a custom object and press &quot;Delete&quot; to remove it.&lt;/li&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Modify floor plan&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Drag the walls or select and enter new wall lengths to resize the floor plan.&lt;/li&gt;&lt;li&gt;Select a wall and enter a numerical value to edit its height or thickness.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Obrant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The outer wall was not changed: inner walls, custom objects or openings would end up outside the house. Move or remove them first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outer walls cannot be deleted, would you like to start a new project?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Furniture specifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Add furniture&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Click on &quot;Furniture&quot; to view the furniture library and select a product to insert into the model, optionally change colour of product.&lt;/li&gt;&lt;li&gt;Adjust the furniture position by dragging it on the floor plan.&lt;/li&gt;&lt;li&gt;Rotate the furniture by dragging its anchor point or by entering a rotation angle.&lt;/li&gt;&lt;li&gt;Remove furniture by selecting it and pressing &quot;Delete&quot;.&lt;/li&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adelaide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amsterdam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ankara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Athens</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Atlanta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barcelona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beijing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Belfast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Belgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Berlin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Boston</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bratislava</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brussels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bucharest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Budapest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Buenos Aires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cairo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cape Town</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chicago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copenhagen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dallas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detroit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dublin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edinburgh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frankfurt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Halifax</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hamburg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Helsinki</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hong Kong</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Istanbul</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lima</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lisbon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ljubljana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>London</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Los Angeles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Madrid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marseilles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Melbourne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mexico City</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Miami</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Milan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minsk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Montreal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moscow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Munich</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naples</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delhi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>York</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Osaka</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oslo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paris</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prague</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reykjavik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Riga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rio de Janeiro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sao Paulo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>San Francisco</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Santiago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seattle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>St. Petersburg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seoul</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shanghai</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Singapore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sofia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stockholm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sydney</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tallinn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tokyo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toronto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vancouver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vienna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vilnius</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warsaw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Washington</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wellington</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Winnipeg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Select the location and orientation&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Select one of the locations from the dropdown list or select &quot;Custom&quot; in the end of the list and enter the longitude and latitude.&lt;/li&gt;&lt;li&gt;Adjust the orientation by dragging the compass arrowhead on the floor plan or by entering a numerical value for the rotation angle of the compass.&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;Alternatively an EPW weather file can be imported to enable annual simulations. The location of the weather file will be used after import.&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>January</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>February</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>March</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>April</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>May</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>June</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>July</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>August</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>September</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>October</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>November</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>December</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No inner walls to add a hole to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Adjust roof product&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Adjust a roof product position by dragging it on the floor plan or by entering numerical values for its distance from the side and bottom walls and its height above the floor.&lt;/li&gt;&lt;li&gt;Change a roof product by selecting it from the list of objects in the model and clicking &quot;Edit selected&quot; or by double - clicking on the product in the floor plan window.&lt;/li&gt;&lt;li&gt;Remove a roof product by selecting it and pressing &quot;Delete&quot;.&lt;/li&gt;&lt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Adjust facade product&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Adjust a facade product position by dragging it on the floor plan or by entering numerical values for its distance from the side wall and its height above the floor.&lt;/li&gt;&lt;li&gt;Change a facade product by selecting it from the list of objects in the model and clicking &quot;Edit selected&quot; or by double - clicking on the product in the floor plan window.&lt;/li&gt;&lt;li&gt;Remove a facade product by selecting it and pressing &quot;Delete&quot;.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Add a new opening&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Select a category to view the relevant product library:&lt;br&gt;roof product or facade product.&lt;/li&gt;&lt;li&gt;For roof products, select the product type, size and lining properties.&lt;/li&gt;&lt;li&gt;For facade products, select the product type, and enter the dimensions and distance from the interior wall surface.&lt;/li&gt;&lt;li&gt;Add a duplicate of an existing opening by selecting it and typing &quot;Ctrl&quot; + &quot;C&quot; and then &quot;Ctrl&quot; + &quot;V&quot;.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Edit inner wall opening&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Adjust the opening position by dragging it on the floor plan view or by entering numerical values for its distance from the side wall and its height above the floor.&lt;/li&gt;&lt;li&gt;Adjust the opening size by entering dimensions.&lt;/li&gt;&lt;li&gt;Remove an inner wall opening by selecting it and pressing &quot;Delete&quot;.&lt;/li&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Create a flat roof&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Adjust the roof thickness by entering a numerical value.&lt;/li&gt;&lt;li&gt;Optionally add an overhang by entering a dimension.&lt;/li&gt;&lt;li&gt;Adjust the overhang height by entering a numerical value&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Create a roof with one slope&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Select the wall from where the roof will be raised.&lt;/li&gt;&lt;li&gt;Adjust the roof thickness by entering a numerical value.&lt;/li&gt;&lt;li&gt;Adjust the roof pitch(slope angle) by entering a numerical value.&lt;/li&gt;&lt;li&gt;Optionally add an overhang by entering a dimension.&lt;/li&gt;&lt;li&gt;Adjust the overhang height by entering a numerical value.&lt;/li&gt;&lt;li&gt;Optionally add a ceiling under the roof by selecting &quot;Flat&quot;.&lt;/li&gt;&lt;li&gt;Adjust the ceiling height entering a numerical value.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Create a roof with two slopes&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Draw a median line by clicking any point on the external walls and clicking again at the end point.&lt;/li&gt;&lt;li&gt;Change the median line by starting over : go to another roof type and then back to the two slope roof and draw a new median line.&lt;/li&gt;&lt;li&gt;Adjust the roof thickness by entering a numerical value.&lt;/li&gt;&lt;li&gt;Adjust the roof pitch (slope angle) by entering a numerical value.&lt;/li&gt;&lt;li&gt;Adjust the median height by entering a numerical value.This does not affect the roof pitch.&lt;/li&gt;&lt;li&gt;Optionally add an overhang by entering a dimension.&lt;/li&gt;&lt;li&gt;Adjust the overhang height by entering a numerical value.&lt;/li&gt;&lt;li&gt;Optionally add a ceiling under the roof by selecting &quot;Flat&quot;.&lt;/li&gt;&lt;li&gt;Adjust the ceiling height by entering a numerical value.&lt;/li&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Select a roof type&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Select between the available roof types:&lt;br&gt;flat roof, one - slope roof or two - slope roof.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chrome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aluminum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Titanium</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>transmittance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reflectance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Carpet 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Carpet 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Carpet 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default ground</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Concrete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linoleum 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linoleum 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wood floor 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wood floor 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wood floor 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pine wood</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiles 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiles 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tiles 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skorbel Edge Glow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incompatible Project File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Requires at least version %1.%2 of Solmere to open this project file!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File not found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is not a valid EPW file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drawn house</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wall height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wall thickness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid spacing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid spacing (m):</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RenderTask</name>
    <message>
        <source>There is no project to render.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model cannot be exported to the renderer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The renderer could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scene could not be set up for rendering.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToolBoxButton</name>
    <message>
        <source>Outer Walls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inner Walls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Objects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One Slope</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Two Slope</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Roof Product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Facade Product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inner Wall Opening</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Floor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ceiling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Furniture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plan View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cross Section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perspective</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Still Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annual Simulation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Render</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VuoDBDialog</name>
    <message>
        <source>Choose a product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interior distance:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lining:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product family:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 × %2 m, %3 m high</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model of this product is missing.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>about_dialog</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skorbel Solmere %1.%2.%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© Skorbel. All rights reserved. Skorbel Solmere®</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skorbel and Solmere are trademarks of Skorbel in the EU and other countries.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For registration, newsletter and more information please visit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daylight simulation developed for Skorbel by</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>camera_toolbox</name>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select sensor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear sensor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom output area:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tilt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height over ground</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focal length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor points (optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected sensor points file is not valid!

It needs to be a CSV file with two consecutive vectors on each row.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>contains</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Sensor Points file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor Points (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera name cannot be empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera name already exists!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No camera item selected!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove camera &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Camera</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>catalogue</name>
    <message>
        <source>The door is higher than the lowest wall.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The window with its sill is higher than the lowest wall.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The product is wider than the longest wall.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw a roof first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The product fits roof pitches from %1° to %2° only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The product needs a sloped roof.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A light shaft needs a flat ceiling.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The ceiling is farther from the roof than the shaft&apos;s %1 m.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dimensions_toolbox</name>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale factor:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metres (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Centimetres (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Millimetres (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inches (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feet (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Units:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dovuvuda_metric::MetricNameTranslationContext</name>
    <message>
        <source>AHI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TAI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>floor_plan_toolbox</name>
    <message>
        <source>Height above ground (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotation (degrees):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom object properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thickness (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wall properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wall length (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wall height (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wall thickness (mm):</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>furniture_toolbox</name>
    <message>
        <source>Rotate selected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>grid_spacing_dialog</name>
    <message>
        <source>Grid spacing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid spacing (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>location_weather_toolbox</name>
    <message>
        <source>Location and Weather</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Degrees:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import EPW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weather</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location: %1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import weather data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EnergyPlus (*.epw)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main_frame</name>
    <message>
        <source>Do you want to save before importing a model?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make new Obrant project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show project properties.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Obrant model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import new Obrant model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update imported Obrant model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Obrant model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to EIC Obrant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to EIC Obrant.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select sensor points file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load sensor points which can be used in plan view/cross section renderings with daylight factor or illuminance.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear sensor points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear selected sensor points.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit this program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid spacing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid spacing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online tutorials</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online tutorials.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online FAQ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online frequently asked questions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show list of shortcuts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable auto update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About the Obrant.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inner walls are invalid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The inner walls are invalid. Make sure they are within the outer walls.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlock model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All products (doors, windows, wall openings) will be removed from the scene.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save as..</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Obrant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save before creating a new project?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Obrant model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save before opening a project?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to open VUO model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to open VUO2 model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to open VUO model (unhandled exception)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is damaged or is not an Obrant project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The loaded model is reset due to an older 2 slope roof definition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The converter wrote no model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is not an OBJ model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file holds no vertices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file holds no faces.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not import &quot;%1&quot;.

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only OBJ, SketchUp, DWG, DXF and IFC files can be imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save the VUO2 model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Obrant model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save the VUO2 model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EIC model (*.exp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to export to EIC model!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Sensor Points file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor Points (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected sensor points file is not valid!

It needs to be a CSV file with two consecutive vectors on each row.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loaded %1 sensor %2 from %3

They are applicable in plan view and cross section renderings using Daylight Factor or Illuminance mode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not available in this version yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save before quitting?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High DPI mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The following settings will be applied the next time you start the program: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No address is set for the %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>online tutorials</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>online FAQ</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main_panel</name>
    <message>
        <source>3D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance: %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>manip_button</name>
    <message>
        <source>Pan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shaded mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wired mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measure</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>movie_settings_dialog</name>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Movie file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duration (sec)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame rate (frames/sec)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Movie settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MP4 files (*.mp4)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>opening_toolbox</name>
    <message>
        <source>Define windows and doors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Objects in model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected roof window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance to side wall (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height above floor (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance to bottom wall (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product rotation (deg.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hole dimensions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shaft</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hole in wall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Roof window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Facade window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Door</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected hole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected facade window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected facade door</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Door properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Roof angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>degrees</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>preferences_dialog</name>
    <message>
        <source>Please select a program language from the list:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable High DPI mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annual Simulation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sun Approximation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closest Predefined</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interpolate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 - CIE Standard Overcast Sky, steep luminance gradation towards zenith, azimuthal uniformity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 - Overcast with steep luminance gradation and slight brightening towards the sun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 - Overcast, moderately graded with azimuthal uniformity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4 - Overcast, moderately graded and slight brightening towards the sun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 - Sky of uniform luminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6 - Partly cloudy sky, no gradation towards zenith, slight brightening towards the sun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7 - Partly cloudy sky, no gradation towards zenith, brighter circumsolar region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 - Partly cloudy sky, no gradation towards zenith, distinct solar corona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9 - Partly cloudy sky with the obscured sun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 - Partly cloudy with brighter circumsolar region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11 - White-blue sky with distinct solar corona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12 - CIE Standard Clear Sky low luminance turbidity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13 - CIE Standard Clear Sky polluted atmosphere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14 - Cloudless turbid sky with broad solar corona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15 - White-blue turbid sky with broad solar corona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set CIE skies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>project_properties_dialog</name>
    <message>
        <source>Project properties</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>render_edit</name>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Creating a still image&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Choose the render type: luminance, illuminance or daylight factor.&lt;/li&gt;&lt;li&gt;Choose the sky condition. More sky conditions can be offered in the preferences.&lt;/li&gt;&lt;li&gt;Set the time of year and the time of day. Both are inactive for the daylight factor, which does not depend on time.&lt;/li&gt;&lt;li&gt;Choose a resolution, or a custom width and height.&lt;/li&gt;&lt;li&gt;Set the render quality and whether direct sunlight is included.&lt;/li&gt;&lt;li&gt;In plan view, choose the outputs: the plan view image, the zones and the sensor points.&lt;/li&gt;&lt;li&gt;Click &quot;Render&quot;.&lt;/li&gt;&lt;/ol&gt;&lt;h5&gt;In the rendering window&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Click into the image to measure point values, drag to measure area values; clear the values when done.&lt;/li&gt;&lt;li&gt;Adjust the exposure, switch to false colours and set their scale.&lt;/li&gt;&lt;li&gt;Save or print the image, and show the grid values.&lt;/li&gt;&lt;li&gt;For daylight factor renderings, browse the zone images and create the zone report.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Creating an annual overview&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Make the same choices as for a still image; the chosen hour of the day is used for every month.&lt;/li&gt;&lt;li&gt;Click &quot;Render&quot;: one image is made per month.&lt;/li&gt;&lt;/ol&gt;&lt;h5&gt;In the rendering window&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Step through the months.&lt;/li&gt;&lt;li&gt;Measure values and show the grid values.&lt;/li&gt;&lt;li&gt;Adjust the exposure, the false colours and their scale.&lt;/li&gt;&lt;li&gt;Save one image per month.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Creating an animation&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Choose the render type (the daylight factor does not fluctuate over the day and is not offered).&lt;/li&gt;&lt;li&gt;Choose the sky condition, the month and the time range of the day.&lt;/li&gt;&lt;li&gt;Choose the resolution, the quality and whether sunlight is included.&lt;/li&gt;&lt;li&gt;Click &quot;Render&quot; and set the movie file, its duration, frame rate and exposure in the movie settings.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Creating an annual simulation&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Choose the resolution and the quality.&lt;/li&gt;&lt;li&gt;Choose what to simulate: the plan view, the zones and the sensor points.&lt;/li&gt;&lt;li&gt;Click &quot;Simulate&quot;.&lt;/li&gt;&lt;/ol&gt;&lt;h5&gt;In the rendering window&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Choose the daylight metric: daylight autonomy, useful daylight illuminance or the hourly illuminance, and set its targets.&lt;/li&gt;&lt;li&gt;Step through the zones and create the zone report.&lt;/li&gt;&lt;/ol&gt;&lt;h5&gt;In the sensor point window&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Read the metrics per sensor point and export the hourly illuminance as CSV.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h5&gt;Select an output option&lt;/h5&gt;&lt;ol&gt;&lt;li&gt;Select between a single still image, an annual overview, an annual simulation or an animation.&lt;/li&gt;&lt;/ol&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>render_toolbox</name>
    <message>
        <source>Overcast</source>
        <extracomment>CIE Overcast Sky</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uniform</source>
        <extracomment>CIE Uniform Sky</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intermediate</source>
        <extracomment>CIE Intermediate Sky</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sunny</source>
        <extracomment>CIE Sunny Sky</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Render specifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Render type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sky condition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time of year</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time of day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Render quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include sunlight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Render</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plan View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor Points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Illuminance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daylight factor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Luminance is unavailable in floor view mode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daylight factor is unavailable in perspective and cross section modes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daylight factor is unavailable for annual overview or animation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>roof_toolbox</name>
    <message>
        <source>Roof type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Median height (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Roof</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thickness (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pitch (degree):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overhang</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dimension (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height above floor (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ceiling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height over floor (mm):</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sensor_point_evaluation::IndirectSunDCMCalculation</name>
    <message>
        <source>Could not compute indirect sun coefficients.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Computing indirect sun daylight coefficients.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sensor_point_evaluation::zone_sample_gen::ZoneSampleGenTranslationContext</name>
    <message>
        <source>Zone %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Workplane</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>shortcuts_dialog</name>
    <message>
        <source>New project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update imported project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save project as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid spacing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete, Backspace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Escape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel the current drawing step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouse wheel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom the view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>splash_screen_dialog</name>
    <message>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skorbel Solmere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open project...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import project...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent projects</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>update_dialog</name>
    <message>
        <source>Check for update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update check is switched off: no update address is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking for updates...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not check for updates: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not check for updates: the answer was not understood.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are using the latest version.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zone_report</name>
    <message>
        <source>Could not create report html: Internale error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open file for writing: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
